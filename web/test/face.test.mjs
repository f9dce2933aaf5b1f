// The JavaScript face over the WebAssembly build: every field of the record
// comes through the packing of web/wasm/entry.cpp and face.js in its place.
// A fixture is one string of several files, each opened by a line
// "-- NAME", the first the main source; the expected facts are written one
// a line, and only the kinds of fact that an expectation names are compared.
//   TARNEL_WASM=DIR node --test test/face.test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { faceOf } from "../src/face.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const wasmDir = path.resolve(process.env.TARNEL_WASM ?? path.join(here, "..", "..", "build", "web-wasm", "web"));
const { default: createTarnel } = await import(path.join(wasmDir, "tarnel.js"));
const module = await createTarnel({ wasmBinary: fs.readFileSync(path.join(wasmDir, "tarnel.wasm")) });
const face = faceOf(module);

function parseFixture(text) {
  const files = {};
  let name = null;
  for (const line of text.split("\n")) {
    if (line.startsWith("-- ")) files[(name = line.slice(3))] = "";
    else if (name !== null) files[name] += line + "\n";
  }
  return files;
}

const hex = (n, digits) => n.toString(16).toUpperCase().padStart(digits, "0");

/** The facts of a result, one a line, each kind by its first word. */
function render(result) {
  const r = result.record;
  const at = (file, line) => `${r.files[file].name}:${line}`;
  const facts = [`status ${result.status} pass ${r.pass}` + (r.stopped ? ` stopped: ${r.stopped}` : "")];
  for (const f of r.files) facts.push(`file ${f.name} at ${f.path}`);
  for (const s of r.statements)
    facts.push(
      `statement ${at(s.file, s.line)} ${hex(s.address, 4)}:` +
        (r.pass === 2 ? Array.from(s.bytes, (b) => " " + hex(b, 2)).join("") : ` ${s.size} bytes`) +
        (s.listed ? "" : " (not listed)"),
    );
  for (const l of r.labels) facts.push(`label ${l.name} = ${hex(l.value, 4)} ${l.kind} at ${at(l.file, l.line)}`);
  for (const e of r.equs) facts.push(`equ ${e.name} '${e.text}' at ${at(e.file, e.line)}`);
  for (const i of r.includes)
    facts.push(`include ${at(i.file, i.line)} "${i.target}" -> ${i.targetFile < 0 ? "not opened" : r.files[i.targetFile].name}`);
  for (const d of r.diagnostics)
    facts.push(`error ${at(d.file, d.line)} pass ${d.pass}: ${d.message} | ${JSON.stringify(d.shown)} at ${d.offset}`);
  for (const c of r.cuts) facts.push(`cut ${at(c.file, c.line)} ${c.field} ${c.value} -> ${hex(c.byte, 2)}`);
  for (const f of result.findings) facts.push(`finding ${at(f.file, f.line)}:${f.column}: ${f.severity}: ${f.message}`);
  return facts;
}

function check(fixture, expected, options = {}) {
  const files = parseFixture(fixture);
  const result = face.assemble(files, Object.keys(files)[0], options);
  const wanted = expected.split("\n").map((l) => l.trim()).filter(Boolean);
  const kinds = new Set(wanted.map((l) => l.split(" ")[0]));
  const got = render(result).filter((l) => kinds.has(l.split(" ")[0]));
  assert.deepEqual(got, wanted, result.console);
  return result;
}

test("statements, labels, EQU definitions and includes, each field in its place", () => {
  const result = check(
    `-- main.a51
COUNT   EQU 30h
        .include "sub.inc"
start:  mov COUNT,#5
        db 'Hi',0
        org 10h
buf:    ds 3
_1:     djnz r7,_1b
-- sub.inc
        data 40h
        nop
`,
    `status 0 pass 2
     file main.a51 at main.a51
     file sub.inc at sub.inc
     statement sub.inc:2 0000: 00
     statement main.a51:3 0001: 75 30 05
     statement main.a51:4 0004: 48 69 00
     statement main.a51:5 0007: FF FF FF FF FF FF FF FF FF
     statement main.a51:7 0010: DF FE
     label start = 0001 code at main.a51:3
     label buf = 0040 ds at main.a51:6
     label _1 = 0010 local at main.a51:7
     equ COUNT '30h' at main.a51:1
     include main.a51:2 "sub.inc" -> sub.inc`,
    { listing: true },
  );
  assert.equal(typeof result.listing, "string");
  assert.deepEqual(Array.from(result.image.subarray(0, 4)), [0x00, 0x75, 0x30, 0x05]);
});

test("messages with the line they show and how far it was read; values cut to a byte", () => {
  check(
    `-- main.a51
        mov a,#300
        db 1,,2
        .include "gone.inc"
`,
    `status 2 pass 1
     include main.a51:3 "gone.inc" -> not opened
     error main.a51:2 pass 1: syntax error | "        db 1,,2\\n" at 14
     error main.a51:3 pass 1: can't open file gone.inc | "        .include \\"gone.inc\\"\\n" at 28`,
  );
  check(
    `-- main.a51
        mov a,#300
        setb 100h
`,
    `status 0 pass 2
     cut main.a51:1 immediate 300 -> 2C
     cut main.a51:2 bit 256 -> 00`,
  );
});

test("the checker's findings, when asked for: the errors with their columns, and the warnings", () => {
  const fixture = `-- main.a51
        .include "sub.inc"
        mov a,#300
-- sub.inc
        mov a,
`;
  check(
    fixture,
    `finding main.a51:2:16: warning: immediate 300 (12Ch) does not fit a byte: tarnel encodes its low byte 2Ch without a message; write a value from -128 to 255
     finding sub.inc:1:15: error: syntax error`,
    { check: true },
  );
  assert.deepEqual(face.assemble(parseFixture(fixture), "main.a51").findings, []);
});

test("a run that stops before its summary says why, and has no image", () => {
  const result = check(`-- main.a51\n`, `status 0 pass 2`);
  assert.equal(result.image.length, 0);
  const none = face.run({}, ["main.a51"]);
  assert.equal(none.record.stopped, "can't open file main.a51");
  assert.equal(none.image, null);
  assert.equal(none.listing, null);
  assert.equal(face.run({}, []).record.stopped, "usage: tarnel filename [l]");
});

test("texts in UTF-8 and bytes as they are", () => {
  const text = face.assemble({ "m.a51": "  db 'é'\n" }, "m.a51");
  assert.deepEqual(Array.from(text.image), [0xc3, 0xa9]);
  const bytes = face.assemble({ "m.a51": Uint8Array.from([0x20, 0x64, 0x62, 0x20, 0x27, 0xe9, 0x27, 0x0a]) }, "m.a51", {
    raw: true,
  });
  assert.deepEqual(Array.from(bytes.image), [0xe9]);
  assert.ok(bytes.console instanceof Uint8Array);
});

test("a result cut for showing holds the whole one's first lines and messages, and counts the rest", async () => {
  const { packRequest, runPacked, shownResult } = await import("../src/face.js");
  const cases = [
    ["half a million messages", { "x.a51": "x: NOP\n".repeat(1000) }, "x.a51"],
    ["a few lines", { "a.a51": "  nop\n  bogus\n" }, "a.a51"],
    ["a trap warned of in an included file", { "m.a51": '.include "i.inc"\n', "i.inc": "  mov a,#300\n" }, "m.a51"],
    ["no console line ends", {}, "none.a51"],
  ];
  for (const [what, files, main] of cases) {
    const options = { record: true, check: true };
    const packed = runPacked(module, packRequest(files, [main, "l"], options));
    const whole = face.run(files, [main, "l"], options);
    for (const limit of [1, 200, 1e9]) {
      const shown = shownResult(packed, limit);
      const lines = whole.console.split(/(?<=\n)/);
      assert.equal(shown.console, lines.slice(0, limit).join(""), what);
      assert.equal(shown.consoleLines, lines.length, what);
      assert.equal(new TextDecoder().decode(shown.consoleBytes), whole.console, what);
      if (lines.length > limit && lines.length > 10) assert.equal(shown.consoleTail, lines.slice(Math.max(limit, lines.length - 10)).join(""), what);
      assert.deepEqual(shown.findings, whole.findings.slice(0, limit), what);
      assert.equal(shown.findingsTotal, whole.findings.length, what);
      assert.deepEqual(shown.record.diagnostics, whole.record.diagnostics.slice(0, limit), what);
      assert.equal(shown.diagnosticsTotal, whole.record.diagnostics.length, what);
      assert.deepEqual(shown.record.statements, whole.record.statements, what);
      assert.equal(shown.listing, whole.listing, what);
      assert.deepEqual(shown.image, whole.image, what);
      const marks = {};
      for (const f of whole.findings) if (marks[f.file] !== "error") marks[f.file] = f.severity;
      assert.deepEqual(shown.marks, marks, what);
    }
  }
});
