-- tarnel for Neovim 0.7 and later, without plugins: *.a51 files get the
-- filetype a51, and so do *.inc files beside an *.a51 file (in their
-- folder or the one above), and each a51 buffer is served by the language server
-- tarnel-lsp (on PATH), one server per project folder. The project folder
-- is the nearest folder above the file that holds .git, else the file's
-- own folder.
--
-- Copy this file to ~/.config/nvim/plugin/tarnel.lua, or load it from
-- init.lua with  dofile('/usr/share/tarnel/editors/nvim/tarnel.lua').
-- Set vim.g.tarnel_lsp_init_options = { mainFile = 'main.a51' } first to
-- name the program's main file yourself.

if vim.fn.has('nvim-0.8') == 1 then
  vim.filetype.add({ extension = { a51 = 'a51' } })
else
  vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, { pattern = '*.a51', command = 'set filetype=a51' })
end

-- An include file of a program: an .inc file with an .a51 file in its
-- folder or the folder above. Set after Neovim's own detection, so that
-- it wins over the other languages' .inc files only there.
vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
  pattern = { '*.inc', '*.INC' },
  callback = function(args)
    local dir = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(args.buf), ':p:h')
    for _, folder in ipairs({ dir, vim.fn.fnamemodify(dir, ':h') }) do
      if vim.fn.glob(folder .. '/*.[aA]51') ~= '' then
        vim.bo[args.buf].filetype = 'a51'
        return
      end
    end
  end,
})

local function project_folder(buf)
  local dir = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(buf), ':p:h')
  for _, found in ipairs({ vim.fn.finddir('.git', dir .. ';'), vim.fn.findfile('.git', dir .. ';') }) do
    if found ~= '' then
      return vim.fn.fnamemodify(found, ':p'):gsub('/$', ''):match('(.*)/')
    end
  end
  return dir
end

local clients = {} -- Neovim 0.7: the client of each project folder

local function attach(buf)
  local config = {
    name = 'tarnel-lsp',
    cmd = { 'tarnel-lsp' },
    root_dir = project_folder(buf),
    init_options = vim.g.tarnel_lsp_init_options,
  }
  if vim.lsp.start then
    vim.lsp.start(config, { bufnr = buf })
    return
  end
  -- A client that is still starting counts: client_is_stopped would take it
  -- for stopped and start a second one.
  local id = clients[config.root_dir]
  local client = id and vim.lsp.get_client_by_id(id)
  if not client or client.is_stopped() then
    id = vim.lsp.start_client(config)
    clients[config.root_dir] = id
  end
  if id then
    vim.lsp.buf_attach_client(buf, id)
  end
end

vim.api.nvim_create_autocmd('FileType', {
  pattern = 'a51',
  callback = function(args)
    vim.bo[args.buf].commentstring = '; %s'
    attach(args.buf)
  end,
})
