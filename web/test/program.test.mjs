// What the page derives from a run (src/program.js), on real runs of the
// WebAssembly build: the listing's lines matched to their statements over
// every golden case with a listing, the Intel HEX of the code ranges read
// back by srec_cat (srecord) and written as tarnel-image --hex writes it,
// the program through the URL fragment, a dropped file's bytes, and the
// editor's indentation.
//   TARNEL_WASM=DIR node --test test/program.test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { faceOf } from "../src/face.js";
import { indentFor, instructionColumn } from "../src/editing.js";
import {
  UNPACK_LIMIT,
  bytesOfLatin1,
  codeBlocks,
  describeStatement,
  hexOfRun,
  intelHex,
  isOrgLine,
  isOrgStatement,
  listingLines,
  listingOverflowed,
  mainNameProblem,
  packProgram,
  readProgram,
  textOfBytes,
  unpackProgram,
} from "../src/program.js";
import { haveTools, imageHex } from "./cli.mjs";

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

/** The golden cases' sources (read as bytes, a character each) and the
 *  source their command line names. */
function goldenCases() {
  const cases = path.join(root, "tests", "golden", "cases");
  const out = [];
  for (const name of fs.readdirSync(cases).sort()) {
    const args = fs.readFileSync(path.join(cases, name, "cmd"), "utf8").split(/\s+/).filter(Boolean);
    const inDir = path.join(cases, name, "in");
    if (!args.length || !fs.existsSync(inDir)) continue;
    const files = {};
    for (const f of fs.readdirSync(inDir, { recursive: true })) {
      const full = path.join(inDir, f);
      if (fs.statSync(full).isFile()) files[f] = fs.readFileSync(full, "latin1");
    }
    const main = args[0].slice(args[0].lastIndexOf("/") + 1).includes(".") ? args[0] : args[0] + ".a51";
    if (main in files) out.push({ name, files, main });
  }
  return out;
}

// Images past 64 KB, where the HEX takes extended-address records.
const wideCases = [
  ["a record across 64 KB", "        ORG 0FFFEh\n        DB 1,2,3,4\n"],
  ["records past 64 KB", "        ORG 0FFF0h\n        DB " + Array.from({ length: 40 }, (_, i) => i + 1).join(",") + "\n"],
  ["code, a gap, then past 64 KB", "        NOP\n        ORG 0FFF8h\n        DW 1,2,3,4,5,6,7,8,9\n"],
].map(([name, text]) => ({ name, files: { "w.a51": text }, main: "w.a51" }));

test("the page's Intel HEX is what tarnel-image --hex writes, in every golden case it takes", { skip: !haveTools && "no TARNEL_IMAGE" }, () => {
  let compared = 0;
  for (const { name, files, main } of [...goldenCases(), ...wideCases]) {
    // The driver's cases are about the files on the disk, which the page has not.
    if (name.startsWith("drv_") || mainNameProblem(main)) continue;
    const bytes = Object.fromEntries(Object.entries(files).map(([n, t]) => [n, Buffer.from(t, "latin1")]));
    const result = face.run(bytes, [main, "l"], { raw: false });
    const cli = imageHex(files, main);
    const ranWell = result.status === 0 && !result.record.stopped && result.record.pass === 2;
    if (cli.status !== 0) {
      // tarnel-image keeps nothing of a failed run, and the page offers nothing.
      assert.ok(!ranWell, name);
      assert.equal(cli.hex, null, name);
      continue;
    }
    // A run that stopped (a fatal condition) ends with status 0, and
    // tarnel-image keeps what it wrote; the page offers nothing of it.
    if (!ranWell) continue;
    assert.equal(hexOfRun(result.image, result.listing, listingOverflowed(result.console)), cli.hex, name);
    compared++;
  }
  assert.ok(compared > 40, `${compared} cases compared`);
});

test("Intel HEX records: sixteen bytes from each range's start, 16-bit addresses, no extended-address record", () => {
  const image = Uint8Array.from({ length: 0x28 }, (_, i) => i);
  assert.equal(
    intelHex(new Map([[0x05, image.subarray(5, 0x18)], [0x20, image.subarray(0x20, 0x22)]])),
    ":1000050005060708090A0B0C0D0E0F101112131423\n:03001500151617A6\n:0200200020219D\n:00000001FF\n",
  );
  assert.equal(intelHex(new Map()), ":00000001FF\n");
  assert.ok(!hexOfRun(Uint8Array.of(1, 2), "0000 01 02" + " ".repeat(30) + "  DB 1,2\n", false).includes(":02000004"));
});

test("ORG statements as the image helper reads them from the listing's text", () => {
  for (const [text, org] of [
    ["        ORG 0030h", true],
    ["start:  org 10h ; x", true],
    ["{ a comment } org 8", true],
    ["comment } ORG 8", true],
    ["        DB 0FFh ; org", false],
    ["organ:  nop", false],
    ["        orgx 5", false],
    ["1abc: org 5", false],
  ])
    assert.equal(isOrgStatement(text), org, text);
});

test("a link that cannot be read, or unpacks past the limit, says why", () => {
  const huge = packProgram({ files: [["big.a51", "nop\n".repeat(UNPACK_LIMIT / 4 + 1)]], active: "big.a51" });
  assert.match(readProgram("#" + huge).error, /unpacks to more than 16 MB/);
  const fits = packProgram({ files: [["a.a51", "nop\n".repeat(1000)]], active: "a.a51" });
  assert.equal(readProgram("#" + fits).program.files[0][1].length, 4000);
  for (const bad of ["#code=", "#code=!!", "#code=AAAA", "#" + fits.slice(0, -10), "#" + fits.slice(0, 20)])
    assert.match(readProgram(bad).error, /cut or damaged/, bad);
  for (const none of ["", "#", "#other=abc"]) assert.equal(readProgram(none), null, none);
});

test("a file's bytes: UTF-8 read as UTF-8, anything else a character a byte, given back as it came", () => {
  for (const [bytes, latin1] of [
    [[0x44, 0x42, 0x20, 0x27, 0xe9, 0x27], true],
    [[0x44, 0x42, 0x20, 0x27, 0xc3, 0xa9, 0x27], false],
    [[0xff, 0xfe, 0x00], true],
    [[], false],
  ]) {
    const read = textOfBytes(Uint8Array.from(bytes));
    assert.equal(read.latin1, latin1, String(bytes));
    const back = read.latin1 ? bytesOfLatin1(read.text) : new TextEncoder().encode(read.text);
    assert.deepEqual([...back], bytes);
  }
  // A character typed into a Latin-1 file that Latin-1 cannot hold goes as UTF-8.
  assert.deepEqual([...bytesOfLatin1("\u00e9\u20ac")], [0xe9, 0xe2, 0x82, 0xac]);
});

test("a line's indentation: the instruction's column above, column 0 for labels and EQU definitions", () => {
  const cases = [
    [["        NOP"], "", 8],
    [["        NOP"], "X EQU 5", 0],
    [["        NOP", "X EQU 5"], "", 8],
    [["        NOP", "X EQU 5"], "start:", 0],
    [["        NOP", "X EQU 5", "start:  NOP"], "", 8],
    [["start:      mov a,#1"], "", 12],
    [["\tmov a,#1"], "", 8],
    [["x:"], "", null],
    [["; a comment", ""], "", null],
    [["        NOP"], "loop:   djnz r7,loop", 0],
    [["        NOP"], "mov a,b", 8],
    [["        NOP"], "count equ 3", 0],
  ];
  for (const [above, text, column] of cases) assert.equal(indentFor(above, text), column, JSON.stringify([above, text]));
  assert.equal(instructionColumn("lbl: ; only a label"), null);
});

test("the main file's name as the command line takes it", () => {
  for (const [name, problem] of [
    ["prog.a51", null],
    ["prog", /adds \.a51 to a source name without a dot/],
    ["v1.2/prog", /adds \.a51/],
    ["prog.bin", /refuses a source of that name/],
    ["prog.lst", /refuses/],
    ["prog.x.bin", null],
    ["prog.", null],
  ])
    problem ? assert.match(mainNameProblem(name), problem, name) : assert.equal(mainNameProblem(name), null, name);
});
