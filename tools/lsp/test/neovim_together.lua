-- Run by neovim_together.sh in a headless Neovim (0.7 or later): the quick
-- fix of a note board.inc gets from b.a51 alone, chosen from Neovim's own
-- code action menu while board.inc is shown with a.a51; then a file with a
-- byte-order mark, which Neovim keeps out of the buffer, offers no fix that
-- changes nothing. Quits with status 1 on the first thing that is wrong.
local here = debug.getinfo(1, 'S').source:sub(2):match('^(.*/)') or './'
local t = dofile(here .. 'neovim_common.lua')('neovim')
local fail, wait = t.fail, t.wait

-- The titles Neovim's menu offers at the cursor; `choose` picked if there.
local function offered_at(buf, lnum, column, choose)
  local offered
  vim.ui.select = function(items, _, on_choice)
    offered = {}
    local chosen
    for _, item in ipairs(items) do
      table.insert(offered, item[2].title)
      if item[2].title == choose then
        chosen = item
      end
    end
    on_choice(chosen)
  end
  vim.api.nvim_set_current_buf(buf)
  vim.api.nvim_win_set_cursor(0, { lnum, column })
  vim.lsp.buf.code_action()
  wait('the code actions of ' .. vim.api.nvim_buf_get_name(buf), function()
    return offered ~= nil
  end)
  return offered
end

dofile(os.getenv('SNIPPET'))
local project = os.getenv('PROJECT')
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/a.a51'))
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/board.inc'))
local board = vim.api.nvim_get_current_buf()
wait('the note board.inc gets from b.a51', function()
  local notes = vim.diagnostic.get(board)
  return #notes == 1 and notes[1].message == 'unknown label (in b.a51)'
end)

local offered = offered_at(board, 1, 14, 'write handlr')
wait('the fix from b.a51', function()
  return vim.api.nvim_buf_get_lines(board, 0, 1, false)[1] == '        LJMP handlr'
end)
if offered[1] ~= 'write handlr' then
  fail('the actions offered in board.inc are ' .. vim.inspect(offered))
end
-- Now a.a51 is the one that misses it.
wait('the note board.inc gets from a.a51', function()
  local notes = vim.diagnostic.get(board)
  return #notes == 1 and notes[1].message == 'unknown label (in a.a51)'
end)

vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/bom.a51'))
local bom = vim.api.nvim_get_current_buf()
if not vim.bo[bom].bomb then
  fail('Neovim did not read the byte-order mark of bom.a51')
end
wait('the warning on the byte-order mark', function()
  for _, note in ipairs(vim.diagnostic.get(bom)) do
    if note.message:find('byte-order mark', 1, true) then
      return true
    end
  end
  return false
end)
-- Asked directly: Neovim 0.7 opens no menu when there is nothing to offer.
vim.api.nvim_win_set_cursor(0, { 1, 0 })
local params = vim.lsp.util.make_range_params()
params.context = { diagnostics = {} }
local answers = vim.lsp.buf_request_sync(bom, 'textDocument/codeAction', params, 10000)
if not answers then
  fail('no answer to the code actions of bom.a51')
end
for _, answer in pairs(answers) do
  for _, action in ipairs(answer.result or {}) do
    if action.title:find('mark', 1, true) then
      fail('bom.a51 offers ' .. vim.inspect(action) .. ', a fix its buffer cannot take')
    end
  end
end

vim.cmd('qall!')
