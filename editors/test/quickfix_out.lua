-- Writes the valid entries of the quickfix list to $QF_OUT, one a line:
-- absolute file|line|column|type|text.
local out = {}
for _, e in ipairs(vim.fn.getqflist()) do
  if e.valid == 1 then
    local file = vim.fn.fnamemodify(vim.fn.bufname(e.bufnr), ':p')
    out[#out + 1] = table.concat({ file, e.lnum, e.col, e.type, e.text }, '|')
  end
end
vim.fn.writefile(out, os.getenv('QF_OUT'))
