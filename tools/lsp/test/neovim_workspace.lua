-- Run by neovim_workspace.sh in a headless Neovim (0.7 or later): renames
-- STACK_BASE from clock.a51 through Neovim's own LSP client, writes every
-- buffer the rename changed, and asks for the workspace's symbols; quits
-- with status 1 on the first thing that is wrong, saying what.
local here = debug.getinfo(1, 'S').source:sub(2):match('^(.*/)') or './'
local t = dofile(here .. 'neovim_common.lua')('neovim')
local fail, wait = t.fail, t.wait

dofile(os.getenv('SNIPPET'))
local project = os.getenv('PROJECT')
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/clock.a51'))
local buf = vim.api.nvim_get_current_buf()

-- The server has answered once: the workspace is read.
local lnum
for i, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
  if line == 'start:  MOV SP,#STACK_BASE-1' then
    lnum = i
  end
end
if not lnum then
  fail('no line "start:  MOV SP,#STACK_BASE-1" in clock.a51')
end
local column = vim.api.nvim_buf_get_lines(buf, lnum - 1, lnum, false)[1]:find('STACK_BASE', 1, true)
local position = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = lnum - 1, character = column } }
wait('the server to attach', function()
  return next(vim.lsp.buf_get_clients(buf)) ~= nil
end)
wait('a hover on STACK_BASE', function()
  local answers = vim.lsp.buf_request_sync(buf, 'textDocument/hover', position, 1000) or {}
  for _, answer in pairs(answers) do
    if answer.result then
      return true
    end
  end
  return false
end)

-- Every program that reads board.inc is renamed, open or not.
vim.api.nvim_win_set_cursor(0, { lnum, column })
vim.lsp.buf.rename('STACK_START')
wait('the rename', function()
  return vim.api.nvim_buf_get_lines(buf, lnum - 1, lnum, false)[1] == 'start:  MOV SP,#STACK_START-1'
end)
for _, name in ipairs({ 'board.inc', 'arith.a51', 'blink.a51', 'hello.a51', 'sort.a51', 'tables.a51' }) do
  local other = vim.fn.bufnr(project .. '/' .. name)
  if other < 0 then
    fail('the rename did not reach ' .. name)
  end
end
vim.cmd('silent wall')

-- Workspace symbols: the renamed name, once, from board.inc.
local answers = vim.lsp.buf_request_sync(buf, 'workspace/symbol', { query = 'stack_st' }, 10000) or {}
local found = {}
for _, answer in pairs(answers) do
  for _, symbol in ipairs(answer.result or {}) do
    found[#found + 1] = symbol.name .. ' ' .. vim.uri_to_fname(symbol.location.uri)
  end
end
if #found ~= 1 or found[1] ~= 'STACK_START ' .. project .. '/board.inc' then
  fail('the workspace symbols for "stack_st" are ' .. vim.inspect(found))
end
-- The disk's bytes behind buffers that Neovim shows decoded: the mark gives
-- tarnel's syntax error and the checker's warning at the start of line 1
-- (and hides the MOV from the checker, as in tarnel-lint), the Latin-1
-- character its one byte.
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/enc/bom.a51'))
local bom = vim.api.nvim_get_current_buf()
if vim.api.nvim_buf_get_lines(bom, 0, 1, false)[1] ~= '  MOV A,#300' then
  fail('Neovim shows the first line of bom.a51 as ' .. vim.inspect(vim.api.nvim_buf_get_lines(bom, 0, 1, false)))
end
if not vim.wait(20000, function()
  return #vim.diagnostic.get(bom) >= 2
end, 20) then
  fail('bom.a51 has the diagnostics ' .. vim.inspect(vim.diagnostic.get(bom)))
end
local messages = {}
for _, d in ipairs(vim.diagnostic.get(bom)) do
  messages[#messages + 1] = d.lnum .. ':' .. d.col .. ':' .. d.message:sub(1, 40)
end
table.sort(messages)
local expected = {
  '0:0:syntax error',
  '0:0:the file starts with a UTF-8 byte-order ',
}
if vim.inspect(messages) ~= vim.inspect(expected) then
  fail('the diagnostics of bom.a51 are ' .. vim.inspect(messages))
end
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/enc/latin.a51'))
local latin = vim.api.nvim_get_current_buf()
local shown
wait('the server to attach to latin.a51', function()
  return next(vim.lsp.buf_get_clients(latin)) ~= nil
end)
wait('a hover on the Latin-1 DB', function()
  local hovers = vim.lsp.buf_request_sync(latin, 'textDocument/hover', {
    textDocument = { uri = vim.uri_from_bufnr(latin) },
    position = { line = 0, character = 3 },
  }, 1000) or {}
  for _, answer in pairs(hovers) do
    if answer.result then
      shown = answer.result.contents.value
      return true
    end
  end
  return false
end)
if not shown:find('0000: E4', 1, true) then
  fail('the hover on the Latin-1 DB shows ' .. vim.inspect(shown))
end

-- An include written on disk (a checkout, another editor) is read again on
-- the save of any file.
local function hover_text(b, line, character)
  local hovers = vim.lsp.buf_request_sync(b, 'textDocument/hover', {
    textDocument = { uri = vim.uri_from_bufnr(b) },
    position = { line = line, character = character },
  }, 1000) or {}
  for _, answer in pairs(hovers) do
    if answer.result then
      return answer.result.contents.value
    end
  end
end
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/enc/value.a51'))
local value = vim.api.nvim_get_current_buf()
wait('the server to attach to value.a51', function()
  return next(vim.lsp.buf_get_clients(value)) ~= nil
end)
wait('a hover on VALUE', function()
  local text = hover_text(value, 1, 10)
  return text ~= nil and text:find('EQU VALUE = 1', 1, true) ~= nil
end)
local file = io.open(project .. '/enc/value.inc', 'w')
file:write('VALUE EQU 2\n')
file:close()
vim.cmd('silent write')
wait('the hover on VALUE after the include changed', function()
  local text = hover_text(value, 1, 10)
  return text ~= nil and text:find('EQU VALUE = 2', 1, true) ~= nil
end)
vim.cmd('qall!')
