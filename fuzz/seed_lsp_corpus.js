#!/usr/bin/env node
// Builds a seed corpus for fuzz_lsp: for each example program a session
// that opens it with board.inc, asks every kind of request at a few
// positions, edits it (planting an error and mending it), saves, closes and
// exits; each session once as message bodies separated by "\n%%\n" and once
// framed as a client sends it.
//   node fuzz/seed_lsp_corpus.js OUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');

const out = process.argv[2];
if (!out) {
  console.error('usage: seed_lsp_corpus.js OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
const examples = path.join(__dirname, '..', 'examples');
const board = fs.readFileSync(path.join(examples, 'board.inc'), 'latin1');

let n = 0;
for (const name of fs.readdirSync(examples).filter((f) => f.endsWith('.a51')).sort()) {
  const text = fs.readFileSync(path.join(examples, name), 'latin1');
  const uri = 'file:///f/' + name;
  const doc = { uri };
  const lines = text.split('\n');
  let id = 1;
  const messages = [];
  const request = (method, params) => messages.push({ jsonrpc: '2.0', id: id++, method, params });
  const notify = (method, params) => messages.push({ jsonrpc: '2.0', method, params });
  notify('textDocument/didOpen', { textDocument: { uri: 'file:///f/board.inc', languageId: 'a51', version: 1, text: board } });
  notify('textDocument/didOpen', { textDocument: { uri, languageId: 'a51', version: 1, text } });
  // Positions on code lines: the first word, and a word further on.
  const code = lines.map((l, i) => [l, i]).filter(([l]) => /^\S*\s+[A-Z]/.test(l)).slice(0, 40);
  for (const [line, i] of code.filter((_, k) => k % 8 === 0)) {
    const at = (c) => ({ textDocument: doc, position: { line: i, character: c } });
    const word = line.search(/[A-Za-z_]\w*\s*$|[A-Za-z_]\w*(?=[,\s]*;)/);
    for (const c of [line.search(/\S/), word < 0 ? 12 : word]) {
      request('textDocument/hover', at(c));
      request('textDocument/definition', at(c));
      request('textDocument/references', { ...at(c), context: { includeDeclaration: true } });
      request('textDocument/prepareRename', at(c));
      request('textDocument/rename', { ...at(c), newName: 'renamed' });
      request('textDocument/completion', at(c));
    }
  }
  request('textDocument/documentSymbol', { textDocument: doc });
  // Quick fixes, address hints and label counts over the whole file.
  const all = { start: { line: 0, character: 0 }, end: { line: lines.length, character: 0 } };
  request('textDocument/codeAction', { textDocument: doc, range: all, context: { diagnostics: [] } });
  request('textDocument/inlayHint', { textDocument: doc, range: all });
  request('textDocument/codeLens', { textDocument: doc });
  notify('workspace/didChangeConfiguration', { settings: { tarnel: { inlayHints: { bytes: true } } } });
  request('textDocument/inlayHint', { textDocument: doc, range: all });
  const line = code.length ? code[code.length >> 1][1] : 0;
  const range = (a, b) => ({ start: { line, character: a }, end: { line, character: b } });
  notify('textDocument/didChange', { textDocument: { uri, version: 2 }, contentChanges: [{ range: range(0, 0), text: 'FOO ' }] });
  notify('textDocument/didChange', { textDocument: { uri, version: 3 }, contentChanges: [{ range: range(0, 4), text: '' }] });
  notify('textDocument/didSave', { textDocument: doc });
  notify('textDocument/didClose', { textDocument: doc });
  request('shutdown', null);
  notify('exit', null);

  const bodies = messages.map((m) => Buffer.from(JSON.stringify(m), 'latin1'));
  fs.writeFileSync(path.join(out, 'session-' + name), Buffer.concat(bodies.flatMap((b, k) => (k ? [Buffer.from('\n%%\n'), b] : [b]))));
  fs.writeFileSync(path.join(out, 'framed-' + name),
    Buffer.concat(bodies.flatMap((b) => [Buffer.from('Content-Length: ' + b.length + '\r\n\r\n'), b])));
  n += 2;
}
console.log(n + ' seeds in ' + out);
