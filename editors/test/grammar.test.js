// The TextMate grammar, run by the engine VS Code uses (vscode-textmate on
// vscode-oniguruma), checked against the assembler itself: its reserved
// word table (src/lexer/reserved.cpp), the numbers the program reads, and
// the example programs.
//   TARNEL=path/to/tarnel node --test editors/test/
const test = require('node:test');
const assert = require('node:assert/strict');
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const editors = path.resolve(__dirname, '..');
const root = path.resolve(editors, '..');

let grammarPromise;
function grammar() {
  grammarPromise ??= (async () => {
    const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new textmate.Registry({
      onigLib: Promise.resolve({
        createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
        createOnigString: (s) => new oniguruma.OnigString(s),
      }),
      loadGrammar: async (scopeName) => {
        if (scopeName !== 'source.a51') return null;
        const file = path.join(editors, 'tarnel.tmLanguage.json');
        return textmate.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
      },
    });
    return registry.loadGrammar('source.a51');
  })();
  return grammarPromise;
}

// The tokens of a text, line by line: {line, text, start, scopes}, scopes
// without the root; and the state after the last line.
async function tokenize(text) {
  const g = await grammar();
  const tokens = [];
  let state = textmate.INITIAL;
  text.split('\n').forEach((line, n) => {
    const r = g.tokenizeLine(line, state);
    for (const t of r.tokens)
      tokens.push({ line: n + 1, text: line.slice(t.startIndex, t.endIndex), start: t.startIndex, scopes: t.scopes.slice(1) });
    state = r.ruleStack;
  });
  return { tokens, state };
}

const innermost = (t) => t.scopes[t.scopes.length - 1] ?? '';
const show = (tokens) => tokens.map((t) => `${JSON.stringify(t.text)} ${t.scopes.join(' ')}`).join('\n');

// Checks that `piece`, found in the source from where the last piece ended,
// is made of whole tokens that all carry `scope`: the first place where the
// piece starts and ends on token boundaries is the one checked.
function expectPieces(source, tokens, pieces) {
  const lines = source.split('\n');
  let line = 0;
  let column = 0;
  const lineTokens = (n) => tokens.filter((t) => t.line === n + 1);
  for (const [piece, scope] of pieces) {
    let start = -1;
    for (; line < lines.length; line++, column = 0) {
      const starts = new Set(lineTokens(line).map((t) => t.start));
      const ends = new Set(lineTokens(line).map((t) => t.start + t.text.length));
      for (let at = lines[line].indexOf(piece, column); at >= 0; at = lines[line].indexOf(piece, at + 1))
        if (starts.has(at) && ends.has(at + piece.length)) {
          start = at;
          break;
        }
      if (start >= 0) break;
    }
    assert.ok(start >= 0, `${JSON.stringify(piece)} is not a run of whole tokens in ${JSON.stringify(source)}:\n${show(tokens)}`);
    const end = start + piece.length;
    const covering = lineTokens(line).filter((t) => t.start >= start && t.start < end);
    assert.ok(
      covering.every((t) => t.scopes.includes(scope)),
      `in ${JSON.stringify(source)}, ${JSON.stringify(piece)} should be ${scope}; the tokens are\n${show(lineTokens(line))}`,
    );
    column = end;
  }
}

// --- The reserved words, read from the assembler's own table ---------------

// The scope of each grammar token of the table. A token missing here fails
// the test, so that a new word class is given a scope.
const scopeOfToken = {
  keyword: 'keyword.mnemonic.a51',
  register: 'variable.language.register.a51',
  NR: 'support.constant.sfr.a51',
  NB: 'support.constant.bit.a51',
  directive: 'keyword.directive.a51',
  HB: 'keyword.operator.byte.a51',
  LB: 'keyword.operator.byte.a51',
  SHIFTL: 'keyword.operator.shift.a51',
  SHIFTR: 'keyword.operator.shift.a51',
};
const mnemonicTokens = ['B1', 'B1A', 'INCDEC', 'MD', 'AS', 'XCH', 'XCHD', 'LF', 'BOP', 'PP'];
mnemonicTokens.push('MOV', 'MOVC', 'MOVX', 'JPB', 'JP8', 'JP12', 'JP16', 'JMP', 'CJNE', 'DJNZ');
for (const t of mnemonicTokens) scopeOfToken[t] = scopeOfToken.keyword;
for (const t of ['A', 'AB', 'C', 'R01', 'R27', 'DPTR', 'PC']) scopeOfToken[t] = scopeOfToken.register;
for (const t of ['DB', 'DW', 'DATA', 'DS', 'ORG', 'END', 'WIDTH']) scopeOfToken[t] = scopeOfToken.directive;

function reservedTable() {
  const source = fs.readFileSync(path.join(root, 'src/lexer/reserved.cpp'), 'utf8');
  const table = source.match(/token_val reserved\[\w+\] = \{([\s\S]*?)\n\};/);
  assert.ok(table, 'the reserved table is not found in src/lexer/reserved.cpp');
  const entries = [...table[1].matchAll(/\{(\w+),\s*[\w]+,\s*"([^"]+)"\}/g)].map((m) => ({ token: m[1], word: m[2] }));
  assert.ok(entries.length > 100, 'the reserved table did not parse');
  return entries;
}

const spellings = (w) => [...new Set([w, w.toUpperCase(), w[0].toUpperCase() + w.slice(1)])];

test('every reserved word is classified as the assembler does, in any letter case, wherever it stands', async () => {
  for (const { token, word } of reservedTable()) {
    const scope = scopeOfToken[token];
    assert.ok(scope, `the reserved word "${word}" has the token ${token}, which the grammar test does not know`);
    for (const w of /^[a-z]/.test(word) ? spellings(word) : [word]) {
      const operand = /^[a-z]/.test(word) ? w : `1${w}2`;
      // first on a line, after another reserved word, at a line's start, in an EQU text
      for (const source of [` ${operand}`, `lbl: nop ${operand}`, `${operand}`, `NAME EQU ${operand}`]) {
        const { tokens } = await tokenize(source);
        expectPieces(source, tokens, [[w, scope]]);
      }
    }
  }
});

test('names next to the reserved words are names', async () => {
  const reserved = new Set(reservedTable().map((e) => e.word));
  const names = new Set(['equ', 'include', 'f1', 't2', 'r8', 'acc7', 'x']);
  for (const w of reserved) {
    if (!/^[a-z]/.test(w)) continue;
    for (const near of [w + 'x', w + '1', w + '_', 'x' + w, w.slice(0, -1)]) names.add(near);
  }
  for (const name of names) {
    if (reserved.has(name) || !/^[a-z]/.test(name)) continue;
    for (const [source, piece] of [[` ${name}`, name], [`mov ${name.toUpperCase()},a`, name.toUpperCase()]]) {
      const { tokens } = await tokenize(source);
      expectPieces(source, tokens, [[piece, 'variable.other.a51']]);
    }
  }
});

// --- Numbers: the grammar's reading against the program's --------------------

// Number literals of every shape that matters: every radix, digits outside
// the radix, the digit limits with and without a leading 0, 0x and 0X, and
// letters that end a number.
function literals() {
  const set = new Set();
  const alphabet = [...'0179abfhoxBHOX'];
  const grow = (s, n) => {
    set.add(s);
    if (n > 0) for (const c of alphabet) grow(s + c, n - 1);
  };
  for (const d of '0189') grow(d, 3);
  for (let n = 1; n <= 12; n++)
    for (const lead of ['', '0'])
      for (const d of '179f') for (const suffix of ['', 'h', 'o', 'b']) set.add(lead + '1' + d.repeat(n - 1) + suffix);
  return [...set];
}

const radixOfScope = {
  'constant.numeric.hex.a51': 16,
  'constant.numeric.octal.a51': 8,
  'constant.numeric.binary.a51': 2,
  'constant.numeric.decimal.a51': 10,
};

// The value of a literal that the grammar reads as one valid number, in the
// radix its scope names, modulo 65536.
function valueOf(text, radix) {
  const digits = text.startsWith('0x') ? text.slice(2) : radix === 10 ? text : text.slice(0, -1);
  let value = 0;
  for (const d of digits) value = (value * radix + parseInt(d, 16)) % 65536;
  return value;
}

// Assembles `lines` in a scratch folder: the messages of each line, and the image.
function assemble(lines) {
  const tarnel = process.env.TARNEL;
  assert.ok(tarnel, 'TARNEL must name the assembler');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnel-grammar-'));
  try {
    fs.writeFileSync(path.join(dir, 't.a51'), lines.map((l) => l + '\n').join(''));
    const run = cp.spawnSync(tarnel, ['t'], { cwd: dir, encoding: 'latin1' });
    assert.equal(run.error, undefined);
    const messages = lines.map(() => []);
    for (const m of run.stdout.matchAll(/^t\.a51 line (\d+) : (.*)$/gm)) messages[m[1] - 1].push(m[2]);
    const image = fs.existsSync(path.join(dir, 't.bin')) ? fs.readFileSync(path.join(dir, 't.bin')) : null;
    return { messages, image };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('numbers: the grammar marks exactly the literals the assembler reports, and ends them where it does', async () => {
  const all = literals();
  const readings = [];
  for (const literal of all) {
    const { tokens } = await tokenize('DW ' + literal);
    const own = tokens.filter((t) => t.start >= 3);
    readings.push({ literal, scopes: own.map(innermost), split: own.length > 1 });
  }
  const { messages } = assemble(all.map((l) => 'DW ' + l));
  const disagree = [];
  readings.forEach((r, i) => {
    const syntax = messages[i].includes('syntax error');
    const number = messages[i].some((m) => m !== 'syntax error');
    const invalid = r.scopes.some((s) => s.startsWith('invalid'));
    if (syntax !== r.split || number !== invalid)
      disagree.push(`${r.literal}: ${r.scopes.join(' ')} / ${messages[i].join(', ') || 'no message'}`);
  });
  assert.deepEqual(disagree, [], 'the grammar and the assembler read these literals differently');

  // Every literal read as one valid number has the value of the radix its scope names.
  const valid = readings.filter((r) => !r.split && radixOfScope[r.scopes[0]]);
  const { messages: none, image } = assemble(valid.map((r) => 'DW ' + r.literal));
  assert.deepEqual(none.flat(), []);
  const wrong = [];
  valid.forEach((r, i) => {
    const expected = valueOf(r.literal, radixOfScope[r.scopes[0]]);
    const got = image.readUInt16BE(2 * i);
    if (got !== expected) wrong.push(`${r.literal} as ${r.scopes[0]} is ${expected}, the assembler reads ${got}`);
  });
  assert.deepEqual(wrong, []);
});

// --- The rest of the language, by example -------------------------------------

// Each source with pieces of it and the scope each must carry (without
// the language's suffix .a51), in the order they stand.
const cases = [
  // numbers in every radix, and what is no number
  ['MOV A,#0FFh', [['0FFh', 'constant.numeric.hex']]],
  ['MOV A,#0x1F', [['0x1F', 'constant.numeric.hex']]],
  ['MOV A,#17o', [['17o', 'constant.numeric.octal']]],
  ['MOV A,#1010b', [['1010b', 'constant.numeric.binary']]],
  ['MOV A,#123', [['123', 'constant.numeric.decimal']]],
  ['MOV A,#1bh', [['1bh', 'constant.numeric.hex']]],
  ['MOV A,#FFh', [['FFh', 'variable.other']]],
  ['MOV A,#0X1F', [['0', 'constant.numeric.decimal'], ['X1F', 'variable.other']]],
  ['MOV A,#19o', [['19o', 'invalid.illegal.numeric']]],
  ["MOV A,#'0'", [["'0'", 'constant.character']]],
  ['MOV A,#" "', [['" "', 'constant.character']]],
  // strings: no escape, the other quote inside, over line ends
  [`DB 'say "hi"', "it's", ''`,
    [[`'say "hi"'`, 'string.quoted.single'], [`"it's"`, 'string.quoted.double'], ["''", 'string.quoted.single']]],
  ["DB 'a;b{c//d'", [["'a;b{c//d'", 'string.quoted.single']]],
  ['DB "\\r\\n"', [['"\\r\\n"', 'string.quoted.double']]],
  ["DB 'one\ntwo', 1", [["'one", 'string.quoted.single'], ["two'", 'string.quoted.single'], ['1', 'constant.numeric.decimal']]],
  // comments, the three kinds
  ['; a comment', [['; a comment', 'comment.line.semicolon']]],
  ['NOP ; CLR A', [['NOP', 'keyword.mnemonic'], ['; CLR A', 'comment.line.semicolon']]],
  ['NOP // CLR A', [['// CLR A', 'comment.line.double-slash']]],
  ['MOV A,#x/2', [['/', 'keyword.operator.arithmetic'], ['2', 'constant.numeric.decimal']]],
  ['MOV A,#x//2', [['//2', 'comment.line.double-slash']]],
  ['NOP { one\nCLR A\n} CLR C',
    [['{ one', 'comment.block'], ['CLR A', 'comment.block'], ['}', 'comment.block'], ['CLR', 'keyword.mnemonic'], ['C', 'variable.language.register']]],
  ['{ a } NOP { b } CLR C',
    [['{ a }', 'comment.block'], ['NOP', 'keyword.mnemonic'], ['{ b }', 'comment.block'], ['CLR', 'keyword.mnemonic']]],
  ['{ ; } NOP', [['{ ; }', 'comment.block'], ['NOP', 'keyword.mnemonic']]],
  ['}', [['}', 'invalid.illegal.character']]],
  // labels, local labels and their references
  ['loop: DJNZ R7,loop', [['loop', 'entity.name.label'], [':', 'punctuation.separator.label'], ['loop', 'variable.other']]],
  ['Loop :', [['Loop', 'entity.name.label'], [':', 'punctuation.separator.label']]],
  ['day_names:\n DB 0', [['day_names', 'entity.name.label']]],
  ['C: NOP', [['C', 'variable.language.register']]],
  ['_1: MOV A,@R0', [['_1', 'entity.name.label.local']]],
  ['DJNZ R6,_1b', [['_1b', 'variable.other.label.local']]],
  ['JZ _aF', [['_aF', 'variable.other.label.local']]],
  ['JZ _1x', [['_1x', 'variable.other']]],
  ['_loop: NOP', [['_loop', 'entity.name.label']]],
  // operands
  ['MOVC A,@A+DPTR',
    [['A', 'variable.language.register'], ['@', 'keyword.operator.indirect'], ['A', 'variable.language.register'], ['+', 'keyword.operator.arithmetic'], ['DPTR', 'variable.language.register']]],
  ['MOVC A,@A+PC', [['PC', 'variable.language.register']]],
  ['MOVX @DPTR,A', [['DPTR', 'variable.language.register']]],
  ['MUL AB', [['AB', 'variable.language.register']]],
  ['SETB P1.3', [['P1', 'support.constant.sfr'], ['.', 'keyword.operator.bit'], ['3', 'constant.numeric.decimal']]],
  ['SETB 20h.3', [['20h', 'constant.numeric.hex'], ['.', 'keyword.operator.bit']]],
  ['JNB TI,$', [['TI', 'support.constant.bit'], ['$', 'variable.language.location-counter']]],
  ['MOV TH0,#HB TICK_RELOAD',
    [['TH0', 'support.constant.sfr'], ['#', 'keyword.operator.immediate'], ['HB', 'keyword.operator.byte'], ['TICK_RELOAD', 'variable.other']]],
  ['MOV A,#(1+2)&3',
    [['(', 'punctuation.parenthesis.begin'], [')', 'punctuation.parenthesis.end'], ['&', 'keyword.operator.arithmetic']]],
  ['x<<2', [['x', 'variable.other'], ['<<', 'keyword.operator.shift']]],
  ['MOV A,#1<2', [['<', 'invalid.illegal.character']]],
  // directives
  ['        ORG 000Bh', [['ORG', 'keyword.directive']]],
  ['seconds: DS 1', [['seconds', 'entity.name.label'], ['DS', 'keyword.directive']]],
  ['DATA 30h\nWIDTH 80\nEND', [['DATA', 'keyword.directive'], ['WIDTH', 'keyword.directive'], ['END', 'keyword.directive']]],
  // .include: lower case, and only before the first reserved word of the line
  ['.include "board.inc"', [['.include', 'keyword.directive.include'], ['"board.inc"', 'string.quoted.double']]],
  ['.INCLUDE "board.inc"', [['.INCLUDE', 'invalid.illegal.directive']]],
  ['. include "board.inc"', [['.', 'invalid.illegal.directive']]],
  ['SETB {flag} 20h.3', [['{flag}', 'comment.block'], ['.3', 'invalid.illegal.directive']]],
  // EQU definitions: NAME in the first column, the text up to the first ';'
  ['COUNT EQU 10 ; loop count',
    [['COUNT', 'entity.name.constant'], ['EQU', 'keyword.directive.equ'], ['10', 'constant.numeric.decimal'], ['; loop count', 'comment.line.semicolon']]],
  ['LED_PIN\tequ\tP1.0',
    [['LED_PIN', 'entity.name.constant'], ['equ', 'keyword.directive.equ'], ['P1', 'support.constant.sfr'], ['.', 'keyword.operator.bit']]],
  ['NEW_SECOND EqU 20h.0', [['NEW_SECOND', 'entity.name.constant'], ['20h', 'constant.numeric.hex']]],
  ['X EQU .include', [['.', 'keyword.operator.bit']]],
  ["MSG EQU 'a;b'", [["'a", 'string.quoted.single'], [";b'", 'comment.line.semicolon']]],
  ["MSG EQU 'a", [["'a", 'string.quoted.single']]],
  ['X EQU {', [['{', 'comment.block']]],
  [' COUNT EQU 10', [['COUNT', 'variable.other'], ['EQU', 'variable.other']]],
  ['COUNT EQU ; nothing', [['COUNT EQU ', 'invalid.illegal.equ-missing-text'], ['; nothing', 'comment.line.semicolon']]],
  ['COUNT EQU', [['COUNT', 'variable.other'], ['EQU', 'variable.other']]],
  ['; equ table', [[';', 'invalid.illegal.name'], ['equ', 'keyword.directive.equ']]],
  // definitions are taken out before the line is read, even in a comment or a string
  ['{\nX EQU 1 }\n} NOP',
    [['X', 'entity.name.constant'], ['}', 'meta.definition.equ'], ['}', 'comment.block'], ['NOP', 'keyword.mnemonic']]],
  ["DB 'a\nX EQU 1 '\nb' , 2",
    [['X', 'entity.name.constant'], ["b'", 'string.quoted.single'], ['2', 'constant.numeric.decimal']]],
];

test('the language by example: numbers, strings, comments, labels, operands, directives, .include, EQU', async () => {
  for (const [source, pieces] of cases) {
    const { tokens } = await tokenize(source);
    expectPieces(source, tokens, pieces.map(([piece, scope]) => [piece, `${scope}.a51`]));
  }
});

// --- The example programs ------------------------------------------------------

test('the examples: every character outside blanks has a scope, none is marked invalid', async (t) => {
  const dir = path.join(root, 'examples');
  const files = fs.readdirSync(dir).filter((f) => /\.(a51|inc)$/.test(f)).sort();
  assert.ok(files.length > 0);
  let lines = 0;
  for (const file of files) {
    const text = fs.readFileSync(path.join(dir, file), 'latin1').replace(/\r?\n$/, '');
    const { tokens, state } = await tokenize(text.replace(/\r\n/g, '\n'));
    lines += text.split('\n').length;
    const bare = tokens.filter((tk) => tk.scopes.length === 0 && tk.text.trim() !== '');
    const invalid = tokens.filter((tk) => tk.scopes.some((s) => s.startsWith('invalid')));
    const where = (list) => list.map((tk) => `${file}:${tk.line}: ${JSON.stringify(tk.text)} ${tk.scopes.join(' ')}`).join('\n');
    assert.equal(where(bare), '', `${file}: text without a scope`);
    assert.equal(where(invalid), '', `${file}: text marked invalid`);
    assert.equal(state.depth, 1, `${file} ends inside a comment or a string`);
  }
  t.diagnostic(`${files.length} files, ${lines} lines tokenized`);
});
