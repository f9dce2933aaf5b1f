-- Run by neovim.sh in a headless Neovim (0.7 or later): drives tarnel-lsp
-- through Neovim's own LSP client as a user would, and quits with status 1
-- on the first thing that is wrong, saying what.
local here = debug.getinfo(1, 'S').source:sub(2):match('^(.*/)') or './'
local t = dofile(here .. 'neovim_common.lua')('neovim')
local fail, wait, line_of, cursor_on = t.fail, t.wait, t.line_of, t.cursor_on

dofile(os.getenv('SNIPPET'))
local project = os.getenv('PROJECT')
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/clock.a51'))
local buf = vim.api.nvim_get_current_buf()

-- Diagnostics: the planted error, on its line (and no other error).
local errors = { severity = vim.diagnostic.severity.ERROR }
wait('the diagnostics of clock.a51', function()
  return #vim.diagnostic.get(buf, errors) > 0
end)
local diagnostics = vim.diagnostic.get(buf, errors)
local planted = line_of(buf, '        LJMP strat')
if #diagnostics ~= 1 or diagnostics[1].message ~= 'unknown label' or diagnostics[1].lnum ~= planted - 1 then
  fail('the diagnostics are ' .. vim.inspect(diagnostics) .. ', not one "unknown label" on line ' .. planted)
end

-- Hover on an instruction: its address, bytes and cycles in a floating window.
local start = line_of(buf, 'start:  MOV SP,#STACK_BASE-1')
cursor_on(buf, start, 'MOV')
vim.lsp.buf.hover()
local shown
wait('the hover window', function()
  for _, win in ipairs(vim.api.nvim_list_wins()) do
    if vim.api.nvim_win_get_config(win).relative ~= '' then
      shown = table.concat(vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(win), 0, -1, false), '\n')
      return true
    end
  end
  return false
end)
if not shown:find('0030: 75 81 5F', 1, true) or not shown:find('2 cycles', 1, true) then
  fail('the hover shows ' .. vim.inspect(shown))
end
for _, win in ipairs(vim.api.nvim_list_wins()) do
  if vim.api.nvim_win_get_config(win).relative ~= '' then
    vim.api.nvim_win_close(win, true)
  end
end

-- Go to definition: a label of the same file, then an EQU name of board.inc.
local call = line_of(buf, '        CALL serial_init')
local defined = line_of(buf, 'serial_init:')
cursor_on(buf, call, 'serial_init')
vim.lsp.buf.definition()
wait('the jump to serial_init', function()
  return vim.api.nvim_win_get_cursor(0)[1] == defined
end)
vim.api.nvim_set_current_buf(buf)
cursor_on(buf, start, 'STACK_BASE')
vim.lsp.buf.definition()
wait('the jump into board.inc', function()
  return vim.api.nvim_buf_get_name(0) == project .. '/board.inc'
end)
local line = vim.api.nvim_get_current_line()
if not line:match('^STACK_BASE%s+EQU') then
  fail('the jump to STACK_BASE landed on "' .. line .. '"')
end
vim.api.nvim_set_current_buf(buf)

-- Rename a label: its definition and its uses change, its name in comments not.
cursor_on(buf, call, 'serial_init')
vim.lsp.buf.rename('serial_setup')
wait('the rename', function()
  return vim.api.nvim_buf_get_lines(buf, call - 1, call, false)[1] == '        CALL serial_setup'
end)
if vim.api.nvim_buf_get_lines(buf, defined - 1, defined, false)[1] ~= 'serial_setup:' then
  fail('the definition of serial_init was not renamed')
end
local text = table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, false), '\n')
if not text:find('; serial_init: 9600 baud', 1, true) then
  fail('the rename changed a comment')
end
if text:find('CALL serial_init', 1, true) then
  fail('a call of serial_init was left')
end
vim.cmd('qall!')
