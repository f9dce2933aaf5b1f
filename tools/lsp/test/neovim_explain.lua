-- Run by neovim.sh (as its third argument) in a headless Neovim (0.7 or
-- later): the server's explanations through Neovim's own LSP client, asked
-- for as a plugin asks for them: semantic tokens decoded with the legend
-- the server declared, signature help after a mnemonic, completion by
-- context, and the hovers on '$', DS and ORG. Quits with status 1 on the
-- first thing that is wrong, saying what.
local here = debug.getinfo(1, 'S').source:sub(2):match('^(.*/)') or './'
local t = dofile(here .. 'neovim_common.lua')('neovim_explain')
local fail, wait = t.fail, t.wait

-- The line (0-based, as the protocol counts) that equals `text`.
local function line_of(buf, text)
  return t.line_of(buf, text) - 1
end

dofile(os.getenv('SNIPPET'))
local project = os.getenv('PROJECT')
vim.cmd('edit ' .. vim.fn.fnameescape(project .. '/clock.a51'))
local buf = vim.api.nvim_get_current_buf()
local uri = vim.uri_from_bufnr(buf)
wait('the diagnostics of clock.a51', function()
  return #vim.diagnostic.get(buf) > 0
end)
local client = vim.lsp.get_active_clients()[1]

local function ask(method, params)
  local answers = vim.lsp.buf_request_sync(buf, method, params, 10000)
  if not answers then
    fail(method .. ': no answer')
  end
  for _, answer in pairs(answers) do
    if answer.error then
      fail(method .. ': ' .. vim.inspect(answer.error))
    end
    return answer.result
  end
end

local function at(line, character)
  return { textDocument = { uri = uri }, position = { line = line, character = character } }
end

-- Semantic tokens, decoded with the legend of the server's capabilities.
local legend = client.server_capabilities.semanticTokensProvider.legend
local data = ask('textDocument/semanticTokens/full', { textDocument = { uri = uri } }).data
local kinds = {} -- "line:start" -> "type.modifier..."
local line, start = 0, 0
for i = 1, #data, 5 do
  line = line + data[i]
  start = (data[i] == 0 and start or 0) + data[i + 1]
  local kind = legend.tokenTypes[data[i + 3] + 1]
  for bit, name in ipairs(legend.tokenModifiers) do
    if math.floor(data[i + 4] / 2 ^ (bit - 1)) % 2 == 1 then
      kind = kind .. '.' .. name
    end
  end
  kinds[line .. ':' .. start] = kind
end
local start_line = line_of(buf, 'start:  MOV SP,#STACK_BASE-1')
local expected = {
  [start_line .. ':0'] = 'function.declaration',
  [start_line .. ':8'] = 'keyword',
  [start_line .. ':12'] = 'property.defaultLibrary',
  [start_line .. ':16'] = 'macro.readonly.value',
  [line_of(buf, 'seconds: DS 1                       ; packed BCD, 00h to 59h') .. ':0'] = 'variable.declaration',
  [line_of(buf, '        DJNZ R6,_1b') .. ':16'] = 'function.local',
}
for where, kind in pairs(expected) do
  if kinds[where] ~= kind then
    fail('the token at ' .. where .. ' is ' .. tostring(kinds[where]) .. ', not ' .. kind)
  end
end

-- Signature help after "DJNZ R6,": the register form, its second operand.
local djnz = line_of(buf, '        DJNZ R6,_1b')
local help = ask('textDocument/signatureHelp', at(djnz, 16))
local active = help.signatures[help.activeSignature + 1]
if active.label ~= 'DJNZ Rn,rel' or help.activeParameter ~= 1 then
  fail('the signature help is ' .. vim.inspect(help))
end

-- Completion by context: bit names after SETB on a new line, nothing in a comment.
vim.api.nvim_buf_set_lines(buf, djnz + 1, djnz + 1, false, { '        SETB ', '        NOP ; SETB ' })
local function labels(line_number, character)
  local result = ask('textDocument/completion', at(line_number, character))
  local found = {}
  for _, item in ipairs(result.items or result) do
    found[item.label] = true
  end
  return found
end
local bits = labels(djnz + 1, 13)
if not bits.TR0 or not bits.EA or bits.MOV or bits.R0 then
  fail('after SETB the completion offers ' .. vim.inspect(vim.tbl_keys(bits)))
end
if next(labels(djnz + 2, 20)) then
  fail('a comment gets completions')
end
vim.api.nvim_buf_set_lines(buf, djnz + 1, djnz + 3, false, {})

-- Hovers on '$', DS and ORG.
local function hover(line_number, character)
  local result = ask('textDocument/hover', at(line_number, character))
  return result and result.contents.value or ''
end
local halt = line_of(buf, 'halt:   SJMP $')
if not hover(halt, 13):find('^%$ = %x%x%x%xh, the address of this statement') then
  fail('the hover on $ shows ' .. vim.inspect(hover(halt, 13)))
end
local ds = line_of(buf, 'seconds: DS 1                       ; packed BCD, 00h to 59h')
if not hover(ds, 9):find('seconds = %x%xh: DS reserves 1 byte of internal RAM') then
  fail('the hover on DS shows ' .. vim.inspect(hover(ds, 9)))
end
local org = line_of(buf, '        ORG 0030h')
if not hover(org, 8):find('ORG 0030h: the location counter goes from', 1, false) then
  fail('the hover on ORG shows ' .. vim.inspect(hover(org, 8)))
end
vim.cmd('qall!')
