// The messages of tarnel-lint and tarnel-image ($OUTPUT) as the CI problem
// matcher ($MATCHER) and Neovim's quickfix list ($NEOVIM, read with the
// compiler plugin) see them, against the table of findings ($EXPECTED):
// file, line, column, type and the start of the message, in order.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const lines = (file) => fs.readFileSync(file, 'utf8').split('\n').filter((l) => l !== '');
const expected = lines(process.env.EXPECTED).map((l) => {
  const [file, line, column, type, ...text] = l.split('|');
  return { file, line: Number(line), column: Number(column), type, text: text.join('|') };
});

function holds(found) {
  assert.strictEqual(found.length, expected.length, `found ${JSON.stringify(found, null, 1)}`);
  found.forEach((f, i) => {
    const e = expected[i];
    assert.deepStrictEqual([f.file, f.line, f.column, f.type], [e.file, e.line, e.column, e.type], `finding ${i + 1}`);
    assert.ok(f.text.startsWith(e.text), `finding ${i + 1}: '${f.text}' does not start with '${e.text}'`);
  });
}

test('the problem matcher finds each message and nothing of the rest', () => {
  const matcher = JSON.parse(fs.readFileSync(process.env.MATCHER, 'utf8')).problemMatcher;
  assert.strictEqual(matcher.length, 1);
  assert.strictEqual(matcher[0].owner, 'tarnel');
  const [pattern] = matcher[0].pattern;
  const regexp = new RegExp(pattern.regexp);
  const found = [];
  for (const line of lines(process.env.OUTPUT)) {
    const m = regexp.exec(line);
    if (!m) continue;
    found.push({
      file: path.resolve(m[pattern.file]),
      line: Number(m[pattern.line]),
      column: Number(m[pattern.column]),
      type: m[pattern.severity] === 'error' ? 'e' : 'w',
      text: m[pattern.message],
    });
  }
  holds(found);
});

test("Neovim's errorformat finds each message, telling errors from warnings", () => {
  const found = lines(process.env.NEOVIM).map((l) => {
    const [file, line, column, type, ...text] = l.split('|');
    return { file, line: Number(line), column: Number(column), type, text: text.join('|') };
  });
  holds(found);
});
