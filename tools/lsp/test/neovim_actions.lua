-- Run by neovim_actions.sh in a headless Neovim (0.7 or later): the quick
-- fix of an unknown label chosen from Neovim's own code action menu, the
-- diagnostics' codes and related places, the code lens and the hover of a
-- label, and the inlay hints (asked for directly: Neovim shows them only
-- from 0.10 on). Quits with status 1 on the first thing that is wrong.
local here = debug.getinfo(1, 'S').source:sub(2):match('^(.*/)') or './'
local t = dofile(here .. 'neovim_common.lua')('neovim')
local fail, wait, line_of, cursor_on = t.fail, t.wait, t.line_of, t.cursor_on

local function client_of(buf)
  local found
  wait('the client', function()
    found = vim.lsp.get_active_clients()[1]
    return found ~= nil and vim.lsp.buf_is_attached(buf, found.id)
  end)
  return found
end

dofile(os.getenv('SNIPPET'))
local project = os.getenv('PROJECT')
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/clock.a51'))
local buf = vim.api.nvim_get_current_buf()
local errors = { severity = vim.diagnostic.severity.ERROR }
wait('the diagnostics of clock.a51', function()
  return #vim.diagnostic.get(buf, errors) > 0
end)

-- The planted error carries the assembler's code.
local planted = line_of(buf, '        LJMP strat')
local diagnostics = vim.diagnostic.get(buf, errors)
if #diagnostics ~= 1 or diagnostics[1].code ~= 'unknown_label' then
  fail('the diagnostics are ' .. vim.inspect(diagnostics) .. ', not one with the code unknown_label')
end

-- Inlay hints: the address of each statement of the lines asked for.
local client = client_of(buf)
local start = line_of(buf, 'start:  MOV SP,#STACK_BASE-1')
local uri = vim.uri_from_bufnr(buf)
local answer = client.request_sync('textDocument/inlayHint', {
  textDocument = { uri = uri },
  range = { start = { line = start - 1, character = 0 }, ['end'] = { line = start - 1, character = 0 } },
}, 5000, buf)
if not answer or not answer.result or #answer.result ~= 1 or answer.result[1].label ~= '0030' then
  fail('the inlay hints of the line of start are ' .. vim.inspect(answer))
end

-- Code lens: the label counts, before the fix.
local function lens_on(lnum)
  for _, lens in ipairs(vim.lsp.codelens.get(buf)) do
    if lens.range.start.line == lnum - 1 and lens.command then
      return lens.command.title
    end
  end
end
vim.lsp.codelens.refresh()
local serial = line_of(buf, 'serial_init:')
wait('the code lens', function()
  return lens_on(serial) ~= nil
end)
if lens_on(serial) ~= '1 reference' or lens_on(start) ~= '0 references' then
  fail('the lenses of serial_init and start are ' .. vim.inspect({ lens_on(serial), lens_on(start) }))
end

-- The quick fix, chosen from the menu the client offers.
local offered
vim.ui.select = function(items, opts, on_choice)
  offered = {}
  for _, item in ipairs(items) do
    local action = item[2]
    table.insert(offered, action.title)
    if action.title == 'write start' then
      on_choice(item)
      return
    end
  end
  on_choice(nil)
end
cursor_on(buf, planted, 'strat')
vim.lsp.buf.code_action()
wait('the fix of the unknown label', function()
  return vim.api.nvim_buf_get_lines(buf, planted - 1, planted, false)[1] == '        LJMP start'
end)
wait('the diagnostics to clear', function()
  return #vim.diagnostic.get(buf, errors) == 0
end)
if not offered or offered[1] ~= 'write start' then
  fail('the actions offered are ' .. vim.inspect(offered))
end

-- The counts after it: the code lens again, and the hover of the label.
vim.lsp.codelens.refresh()
wait('the code lens after the fix', function()
  return lens_on(start) == '1 reference'
end)
cursor_on(buf, planted, 'start')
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
if not shown:find('label start = 0030h', 1, true) or not shown:find('1 reference', 1, true) then
  fail('the hover of start shows ' .. vim.inspect(shown))
end
for _, win in ipairs(vim.api.nvim_list_wins()) do
  if vim.api.nvim_win_get_config(win).relative ~= '' then
    vim.api.nvim_win_close(win, true)
  end
end

-- A label defined twice: the message is the assembler's, its related
-- place the first definition (Neovim declares relatedInformation).
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/twice.a51'))
local twice = vim.api.nvim_get_current_buf()
wait('the diagnostics of twice.a51', function()
  return #vim.diagnostic.get(twice, errors) > 0
end)
local redefined = vim.diagnostic.get(twice, errors)[1]
local lsp = redefined.user_data and redefined.user_data.lsp or {}
local related = lsp.relatedInformation
if redefined.message ~= 'symbol redefined' or redefined.code ~= 'redefined' or not related or #related ~= 1
    or related[1].location.range.start.line ~= 0 or not related[1].location.uri:find('twice.a51', 1, true) then
  fail('the diagnostic of the second loop is ' .. vim.inspect(redefined))
end
vim.cmd('qall!')
