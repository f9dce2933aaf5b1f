// The editor set-ups as their editors read them: the VS Code manifest as
// JSON, the Helix tables as TOML (smol-toml), the Emacs file as balanced
// Lisp forms; each gives the language server both the programs (.a51) and
// their include files (.inc).
//   node --test editors/test/
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const toml = require('smol-toml');

const editors = path.resolve(__dirname, '..');
const read = (name) => fs.readFileSync(path.join(editors, name), 'utf8');

test('VS Code: the manifest is JSON and its language takes .a51 and .inc files', () => {
  const manifest = JSON.parse(read('package.json'));
  const a51 = manifest.contributes.languages.find((l) => l.id === 'a51');
  assert.deepEqual(a51.extensions, ['.a51', '.inc']);
});

test('Helix: languages.toml is TOML, and a51 takes .a51 and .inc files served by tarnel-lsp', () => {
  const config = toml.parse(read('helix/languages.toml'));
  assert.equal(config['language-server']['tarnel-lsp'].command, 'tarnel-lsp');
  const a51 = config.language.find((l) => l.name === 'a51');
  assert.deepEqual(a51['file-types'], ['a51', 'inc']);
  assert.deepEqual(a51['language-servers'], ['tarnel-lsp']);
});

// The top-level forms of Emacs Lisp text: parentheses balanced outside
// strings, comments and character literals (?\( and the like).
function lispForms(text) {
  const forms = [];
  let depth = 0;
  let start = -1;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === ';') {
      while (i < text.length && text[i] !== '\n') i++;
    } else if (c === '"') {
      for (i++; i < text.length && text[i] !== '"'; i++) if (text[i] === '\\') i++;
      assert.ok(i < text.length, 'a string runs to the end');
    } else if (c === '?') {
      i += text[i + 1] === '\\' ? 2 : 1;
    } else if (c === '(') {
      if (depth++ === 0) start = i;
    } else if (c === ')') {
      assert.ok(--depth >= 0, `a ')' too many at ${i}`);
      if (depth === 0) forms.push(text.slice(start, i + 1));
    }
  }
  assert.equal(depth, 0, 'a form is not closed');
  return forms;
}

test('Emacs: tarnel.el is balanced forms, and a51-mode takes .a51 and .inc files', () => {
  const forms = lispForms(read('emacs/tarnel.el'));
  const modes = forms.filter((f) => f.startsWith("(add-to-list 'auto-mode-alist"));
  assert.ok(modes.some((f) => f.includes('"\\\\.a51\\\\\'" . a51-mode')), modes.join('\n'));
  assert.ok(modes.some((f) => f.includes('"\\\\.inc\\\\\'" . a51-mode')), modes.join('\n'));
  assert.ok(forms.some((f) => f.includes("(provide 'tarnel)")));
});
