// The editor's highlighting (src/highlight.js) over the TextMate grammar of
// editors/: the words of every kind come out of the grammar, the examples
// give no invalid token, and the constructs of the language get their kinds.
//   node --test test/highlight.test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { StringStream } from "@codemirror/language";
import { createTokenizer, reservedWords, toRegExp } from "../src/highlight.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const grammar = JSON.parse(fs.readFileSync(path.join(root, "editors", "tarnel.tmLanguage.json"), "utf8"));
const tokenizer = createTokenizer(grammar);

/** The tokens of `text`, line by line, as [token, text] pairs (blanks left out). */
function tokens(text) {
  const state = tokenizer.startState();
  const out = [];
  for (const line of text.split("\n")) {
    const stream = new StringStream(line, 8, 8);
    while (!stream.eol()) {
      const start = stream.pos;
      const token = tokenizer.token(stream, state);
      assert.ok(stream.pos > start, `the tokenizer stands still in "${line}"`);
      if (token) out.push([token, line.slice(start, stream.pos)]);
      stream.start = stream.pos;
    }
  }
  return out;
}

test("the reserved words of every kind come from the grammar", () => {
  const words = reservedWords(grammar);
  for (const [word, kind] of [
    ["mov", "mnemonic"],
    ["djnz", "mnemonic"],
    ["r7", "register"],
    ["dptr", "register"],
    ["psw", "sfr"],
    ["sbuf", "sfr"],
    ["cy", "bit"],
    ["ea", "bit"],
    ["org", "directive"],
    ["width", "directive"],
    ["hb", "operatorWord"],
  ])
    assert.equal(words.get(word), kind, word);
  assert.throws(() => reservedWords({ repository: { "reserved-word": { match: "(mov)" } } }), /form/);
});

test("the grammar's patterns as JavaScript regular expressions", () => {
  assert.equal(toRegExp("a*+b++c?+").source, "a*b+c?");
  assert.ok(toRegExp("^(?i:equ)$").test("EqU"));
  const number = (text) => tokens(text)[0][0];
  for (const n of ["0FFh", "1234", "0x1F", "777o", "1010b", "0"]) assert.equal(number(n), "number", n);
  for (const n of ["12345h", "99999999b", "8o"]) assert.equal(number(n), "badNumber", n);
  assert.equal(number("FFh"), "name");  // read as a label, as the assembler does
});

test("the examples give no invalid token", () => {
  for (const name of fs.readdirSync(path.join(root, "examples")).filter((n) => /\.(a51|inc)$/.test(n))) {
    const bad = tokens(fs.readFileSync(path.join(root, "examples", name), "utf8")).filter(([t]) => t === "invalid" || t === "badNumber");
    assert.deepEqual(bad, [], name);
  }
});

test("labels, EQU definitions, bits, strings, comments and .include get their kinds", () => {
  assert.deepEqual(
    tokens(`LED  EQU P1.0 ; the LED
start: setb LED ; on
  mov a,#'x' { a block
comment } db "two
lines", 0
  .include "board.inc"
  .INCLUDE "x"
_1: djnz r7,_1b // again
  mov c,acc.7`),
    [
      ["equName", "LED"],
      ["directive", "EQU"],
      ["string", "P1.0 "],
      ["comment", "; the LED"],
      ["label", "start"],
      ["operator", ":"],
      ["mnemonic", "setb"],
      ["name", "LED"],
      ["comment", "; on"],
      ["mnemonic", "mov"],
      ["register", "a"],
      ["operator", ","],
      ["operator", "#"],
      ["string", "'x'"],
      ["comment", "{ a block"],
      ["comment", "comment }"],
      ["directive", "db"],
      ["string", '"two'],
      ["string", 'lines"'],
      ["operator", ","],
      ["number", "0"],
      ["include", ".include"],
      ["string", '"board.inc"'],
      ["invalid", ".INCLUDE"],
      ["string", '"x"'],
      ["label", "_1"],
      ["operator", ":"],
      ["mnemonic", "djnz"],
      ["register", "r7"],
      ["operator", ","],
      ["name", "_1b"],
      ["comment", "// again"],
      ["mnemonic", "mov"],
      ["register", "c"],
      ["operator", ","],
      ["sfr", "acc"],
      ["operator", "."],
      ["number", "7"],
    ],
  );
});
