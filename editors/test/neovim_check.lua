-- Run by neovim.sh in a headless Neovim: loads the set-up snippet as a
-- plugin would be loaded, opens two example programs and their include
-- file and checks that all three have the filetype a51 and share one
-- tarnel-lsp (and that an .inc file with no program beside it keeps its own), started for the project
-- folder with the init options the user set. Quits with status 1 on the
-- first thing that is wrong, saying what.
local function fail(message)
  io.stderr:write('neovim: ' .. message .. '\n')
  vim.cmd('cquit 1')
end

vim.g.tarnel_lsp_init_options = { mainFile = 'clock.a51' }
dofile(os.getenv('SNIPPET'))

local examples = os.getenv('EXAMPLES')
local buffers = {}
for _, name in ipairs({ 'clock.a51', 'blink.a51', 'board.inc' }) do
  vim.cmd('edit ' .. vim.fn.fnameescape(examples .. '/' .. name))
  local buf = vim.api.nvim_get_current_buf()
  if vim.bo[buf].filetype ~= 'a51' then
    fail(name .. ' has the filetype "' .. vim.bo[buf].filetype .. '"')
  end
  buffers[#buffers + 1] = buf
end

local function log()
  local entries = {}
  local file = io.open(os.getenv('STUB_LOG'), 'r')
  if file then
    for line in file:lines() do
      entries[#entries + 1] = vim.fn.json_decode(line)
    end
    file:close()
  end
  return entries
end

local function opened()
  local uris = {}
  for _, e in ipairs(log()) do
    if e.method == 'textDocument/didOpen' and e.languageId == 'a51' then
      uris[e.uri] = true
    end
  end
  return uris
end

local ok = vim.wait(20000, function()
  return vim.tbl_count(opened()) == 3
end, 50)
if not ok then
  fail('the server did not get the three files; it got: ' .. vim.fn.json_encode(log()))
end

local ids = {}
for _, buf in ipairs(buffers) do
  local attached = vim.lsp.get_clients and vim.lsp.get_clients({ bufnr = buf }) or vim.lsp.buf_get_clients(buf)
  for id, client in pairs(attached) do
    ids[client.id or id] = client
  end
end
if vim.tbl_count(ids) ~= 1 then
  fail('the three buffers are served by ' .. vim.tbl_count(ids) .. ' clients')
end
local _, client = next(ids)
if client.name ~= 'tarnel-lsp' then
  fail('the client is named ' .. tostring(client.name))
end

local initializes = vim.tbl_filter(function(e)
  return e.method == 'initialize'
end, log())
if #initializes ~= 1 then
  fail(#initializes .. ' servers were started')
end
local root = vim.uri_from_fname(os.getenv('PROJECT'))
if initializes[1].rootUri ~= root then
  fail('the server was started for ' .. tostring(initializes[1].rootUri) .. ', not ' .. root)
end
local options = initializes[1].initializationOptions
if type(options) ~= 'table' or options.mainFile ~= 'clock.a51' then
  fail('the init options are ' .. vim.fn.json_encode(options))
end
for _, name in ipairs({ 'clock.a51', 'blink.a51', 'board.inc' }) do
  if not opened()[vim.uri_from_fname(examples .. '/' .. name)] then
    fail('the server was not told of ' .. name)
  end
end
local alone = vim.fn.tempname()
vim.fn.mkdir(alone, 'p')
vim.cmd('edit ' .. vim.fn.fnameescape(alone .. '/other.inc'))
if vim.bo.filetype == 'a51' then
  fail('an .inc file with no .a51 file beside it has the filetype a51')
end
vim.cmd('qall!')
