-- Run by neovim_workspace.sh in a headless Neovim (0.7 or later): renames
-- STACK_BASE from clock.a51 through Neovim's own LSP client, writes every
-- buffer the rename changed, and asks for the workspace's symbols; quits
-- with status 1 on the first thing that is wrong, saying what.
local function fail(message)
  io.stderr:write('neovim: ' .. message .. '\n')
  vim.cmd('cquit 1')
end

local function wait(what, condition)
  if not vim.wait(20000, condition, 20) then
    fail('timed out waiting for ' .. what)
  end
end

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
vim.cmd('qall!')
