// What the page derives from a run (src/program.js), on real runs of the
// WebAssembly build: the listing's lines matched to their statements over
// every golden case with a listing, the Intel HEX of the code ranges read
// back by srec_cat (srecord), and the program through the URL fragment.
//   TARNEL_WASM=DIR node --test test/program.test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { faceOf } from "../src/face.js";
import { codeBlocks, describeStatement, intelHex, isOrgLine, listingLines, packProgram, unpackProgram } from "../src/program.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const wasmDir = path.resolve(process.env.TARNEL_WASM ?? path.join(root, "build", "web-wasm", "web"));
const { default: createTarnel } = await import(path.join(wasmDir, "tarnel.js"));
const face = faceOf(await createTarnel({ wasmBinary: fs.readFileSync(path.join(wasmDir, "tarnel.wasm")) }));

function example(main) {
  const files = {};
  for (const name of [main, "board.inc"]) files[name] = fs.readFileSync(path.join(root, "examples", name), "utf8");
  return files;
}

test("each listing line belongs to the statement whose bytes it shows, in every golden case with a listing", () => {
  const cases = path.join(root, "tests", "golden", "cases");
  let listings = 0;
  for (const name of fs.readdirSync(cases).sort()) {
    const args = fs.readFileSync(path.join(cases, name, "cmd"), "utf8").split(/\s+/).filter(Boolean);
    const inDir = path.join(cases, name, "in");
    if (args.length !== 2 || args[1][0] !== "l" || !fs.existsSync(inDir)) continue;
    const files = {};
    for (const f of fs.readdirSync(inDir, { recursive: true })) {
      const full = path.join(inDir, f);
      if (fs.statSync(full).isFile()) files[f] = fs.readFileSync(full, "latin1");
    }
    const result = face.run(files, args);
    if (!result.listing || result.record.pass !== 2) continue;
    listings++;
    const lines = result.listing.split("\n");
    if (lines.at(-1) === "") lines.pop();
    const owner = listingLines(result.listing, result.record);
    assert.equal(owner.length, lines.length, name);
    lines.forEach((line, k) => {
      const m = /^([0-9A-F]{4}) /.exec(line);
      if (!m || owner[k] < 0) return;
      const s = result.record.statements[owner[k]];
      const address = parseInt(m[1], 16);
      assert.ok(address >= s.address && address < s.address + s.bytes.length, `${name}: line ${k + 1} "${line}"`);
    });
    // A line too long to list leaves its bytes to the next line written,
    // which may hold another statement's too: then only the lines with an
    // address are sure to be told.
    if (result.console.includes("List str overflow")) continue;
    result.record.statements.forEach((s, i) => {
      if (s.listed && s.bytes.length) assert.ok(owner.includes(i), `${name}: statement ${describeStatement(s)} has no line`);
    });
  }
  assert.ok(listings > 20);
});

test("the statement under the cursor as the listing shows it", () => {
  const result = face.assemble(example("clock.a51"), "clock.a51");
  const start = result.record.statements.find((s) => s.address === 0x30);
  assert.equal(describeStatement(start), "0030: 75 81 5F");
  const files = example("clock.a51");
  files["clock.a51"] += "  bogus\n";  // an error: pass 1 alone counts the bytes
  const counted = face.assemble(files, "clock.a51").record.statements.find((s) => s.address === 0x30);
  assert.equal(describeStatement(counted), "0030: 3 bytes");
});

test("Intel HEX holds the code ranges without the fill of ORG, and srec_cat reads back the image", () => {
  const files = example("clock.a51");
  const result = face.assemble(files, "clock.a51");
  const line = (file, n) => files[result.record.files[file].name].split("\n")[n - 1];
  const blocks = codeBlocks(result.record, line);
  const hex = intelHex(blocks);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tarnel-hex-"));
  try {
    fs.writeFileSync(path.join(dir, "clock.hex"), hex);
    const length = String(result.image.length);
    execFileSync("srec_cat", [path.join(dir, "clock.hex"), "-intel", "-fill", "0xFF", "0", length, "-o", path.join(dir, "back.bin"), "-binary"]);
    assert.deepEqual(new Uint8Array(fs.readFileSync(path.join(dir, "back.bin"))), result.image);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  // The fill between the vectors (0003..000A, 000E..002F) is not in the HEX.
  assert.deepEqual([...blocks.keys()], [0x0000, 0x000b, 0x0030]);
  assert.deepEqual([...blocks.values()].map((b) => b.length), [3, 3, result.image.length - 0x30]);
});

test("ORG lines are told by their first word, a label before it or not", () => {
  for (const [text, org] of [
    ["        ORG 0030h", true],
    ["start:  org 10h ; x", true],
    ["\torg\t8", true],
    ["        DB 0FFh ; org", false],
    ["organ:  nop", false],
    ["        orgx 5", false],
  ])
    assert.equal(isOrgLine(text), org, text);
});

test("a program goes through the URL fragment and back", () => {
  const program = { files: [["main.a51", "  mov a,#'é'\n  .include \"x.inc\"\n"], ["x.inc", "nop\n".repeat(500)]], active: "x.inc" };
  const fragment = packProgram(program);
  assert.match(fragment, /^code=[A-Za-z0-9_-]+$/);
  assert.ok(fragment.length < 400, "the text is compressed");
  assert.deepEqual(unpackProgram("#" + fragment), program);
  for (const bad of ["", "#", "#code=", "#code=!!", "#code=AAAA", "#other=abc"]) assert.equal(unpackProgram(bad), null, bad);
});
