// What the editor explains (src/explain.js), on real runs of the
// WebAssembly build and its instruction table: hover texts, definitions,
// completions and the forms of the instruction being typed.
//   TARNEL_WASM=DIR node --test test/explain.test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { faceOf } from "../src/face.js";
import { completionsAt, definitionOf, formsByMnemonic, hoverText, signatureAt, statementWord, wordAt } from "../src/explain.js";
import { reservedWords } from "../src/highlight.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const wasmDir = path.resolve(process.env.TARNEL_WASM ?? path.join(root, "build", "web-wasm", "web"));
const { default: createTarnel } = await import(path.join(wasmDir, "tarnel.js"));
const face = faceOf(await createTarnel({ wasmBinary: fs.readFileSync(path.join(wasmDir, "tarnel.wasm")) }));
const table = face.instructions();
const forms = formsByMnemonic(table);
const byOpcode = new Map(table.map((i) => [i.opcode, i]));
const reserved = reservedWords(JSON.parse(fs.readFileSync(path.join(root, "editors", "tarnel.tmLanguage.json"), "utf8")));

const files = {
  "m.a51": 'COUNT   EQU 3\n.include "b.inc"\nstart:  MOV SP,#5Fh\n        MOV R7,#COUNT\nloop:   DJNZ R7,loop\n        CALL sub\n        SJMP start\n',
  "b.inc": "sub:    RET\n",
};
const run = face.assemble(files, "m.a51");
const record = run.record;
const place = (file, line) => `${record.files[file].name} line ${line}`;

function hover(line, column) {
  const text = files["m.a51"].split("\n")[line - 1];
  const w = wordAt(text, column);
  const statements = record.statements.filter((s) => s.file === 0 && s.line === line);
  return hoverText({ word: w.word, isStatementWord: statementWord(text)?.from === w.from, statements, record, forms, byOpcode, place });
}

test("the instruction table comes through the module: 255 instructions, 0A5h not one", () => {
  assert.equal(table.length, 255);
  assert.ok(!byOpcode.has(0xa5));
  assert.deepEqual(byOpcode.get(0x75), { opcode: 0x75, mnemonic: "MOV", operands: "direct,#data", bytes: 3, cycles: 2, does: byOpcode.get(0x75).does });
});

test("hover: an instruction's form, size, cycles, meaning and bytes; a name's value and definition", () => {
  for (const [line, column, expected] of [
    [3, 9, /^MOV direct,#data — 3 bytes, 2 cycles: .+\n0001: 75 81 5F$/],
    [5, 8, /^DJNZ R7,rel — 2 bytes, 2 cycles: .+\n0006: DF FE$/],
    [6, 9, /^LCALL addr16 — 3 bytes, 2 cycles: .+\n0008: 12 00 00$/],
    [5, 17, /^loop = 0006h, a code label, defined at m\.a51 line 5$/],
    [6, 14, /^sub = 0000h, a code label, defined at b\.inc line 1$/],
    [4, 19, /^COUNT EQU 3, defined at m\.a51 line 1$/],
  ])
    assert.match(hover(line, column), expected, `${line}:${column}`);
  assert.equal(hover(4, 13), null, "R7 is a register, not a name of the program");
});

test("hover after pass 1 alone: the instruction's forms and its size", () => {
  const failed = face.assemble({ "x.a51": "        MOV A,#1\n        bogus\n" }, "x.a51");
  const statements = failed.record.statements.filter((s) => s.line === 1);
  const text = hoverText({ word: "MOV", isStatementWord: true, statements, record: failed.record, forms, byOpcode, place });
  assert.match(text, /^0000: 2 bytes\nMOV /);
  assert.ok(text.split("\n").length > 10, "every form of MOV");
  assert.match(text, /^MOV @Ri,#data — 2 bytes, 1 cycle: /m);
  assert.match(text, /^MOV Rn,#data — 2 bytes, 1 cycle: /m);
  assert.doesNotMatch(text, /@Rn|R[0-7]\b/);
});

test("definitions by name, the case of its letters aside", () => {
  assert.deepEqual(definitionOf(record, "loop"), { kind: "label", label: record.labels.find((l) => l.name === "loop") });
  assert.equal(definitionOf(record, "LOOP").label.name, "loop");
  assert.equal(definitionOf(record, "count").equ.name, "COUNT");
  assert.equal(definitionOf(record, "nowhere"), null);
});

test("completions: mnemonics and directives where a statement starts, names and reserved words in operands", () => {
  const labels = (before) => completionsAt(before, { forms, record, reserved }).map((o) => o.label);
  for (const before of ["", "        ", "loop:   ", "x:"]) {
    const got = labels(before);
    assert.ok(got.includes("DJNZ") && got.includes("CALL") && got.includes(".include") && got.includes("ORG"), before);
    assert.ok(!got.includes("loop"), before);
  }
  const operands = labels("        MOV R7,#");
  for (const name of ["loop", "start", "sub", "COUNT", "ACC", "R7", "DPTR"]) assert.ok(operands.includes(name), name);
  assert.ok(!operands.includes("DJNZ"));
  const djnz = completionsAt("  ", { forms, record, reserved }).find((o) => o.label === "DJNZ");
  assert.match(djnz.info, /^DJNZ Rn,rel — 2 bytes, 2 cycles: /m);
});

test("the forms of the instruction being typed, and which operand is being typed", () => {
  for (const [before, mnemonic, operand] of [
    ["        CJNE ", "CJNE", 0],
    ["        cjne a,", "CJNE", 1],
    ["loop:   CJNE A,#1,", "CJNE", 2],
    ["        MOV A,#','", "MOV", 1],
  ]) {
    const s = signatureAt(before, forms);
    assert.equal(s.mnemonic, mnemonic, before);
    assert.equal(s.operand, operand, before);
  }
  assert.equal(signatureAt("        CJNE", forms), null, "no blank after it yet");
  assert.equal(signatureAt("        MOV A,#1 ; x", forms), null);
  assert.equal(signatureAt("COUNT EQU ", forms), null);
  assert.ok(signatureAt("        CALL ", forms).forms.some((f) => f.mnemonic === "LCALL"));
});
