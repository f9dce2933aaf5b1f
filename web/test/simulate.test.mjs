// The simulator through the WebAssembly build and face.simulate, against
// the native tarnel-sim's --dump: the example programs of tests/sim (to
// their final loops, with their step limits), the benchmark's loop, the
// machine's own small programs as images, and the fixtures here (an echo
// with bytes to receive, opcode A5h, a halt, the 8051's smaller RAM), every
// field compared; and what the Run pane shows of a state (runview.js).
//   TARNEL_WASM=DIR TARNEL_SIM=tarnel-sim node --test test/simulate.test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { faceOf } from "../src/face.js";
import { registerView, sfrRows, stackBase, terminalText } from "../src/runview.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const wasmDir = path.resolve(process.env.TARNEL_WASM ?? path.join(root, "build", "web-wasm", "web"));
const { default: createTarnel } = await import(path.join(wasmDir, "tarnel.js"));
const face = faceOf(await createTarnel({ wasmBinary: fs.readFileSync(path.join(wasmDir, "tarnel.wasm")) }));
const tarnelSim = process.env.TARNEL_SIM && path.resolve(process.env.TARNEL_SIM);
if (!tarnelSim && process.env.CI === "true") throw new Error("TARNEL_SIM names no tarnel-sim");

const filesIn = (dir, names) => Object.fromEntries(names.map((n) => [n, fs.readFileSync(path.join(dir, n))]));

/** The image of `main` among `files`, and its labels by name. */
function assemble(files, main) {
  const r = face.assemble(files, main);
  assert.equal(r.status, 0, r.console);
  return { image: r.image, labels: Object.fromEntries(r.record.labels.map((l) => [l.name, l.value])) };
}

/** tarnel-sim's dump of the same run, the byte fields as Uint8Array. */
function native(files, main, { breaks = [], steps, serialIn, chip }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tarnel-simulate-"));
  try {
    for (const [n, t] of Object.entries(files)) fs.writeFileSync(path.join(dir, n), t);
    const args = ["--dump", "dump.json"];
    for (const b of breaks) args.push("--break", "0x" + b.toString(16));
    if (steps !== undefined) args.push("--steps", String(steps));
    if (chip) args.push("--chip", String(chip));
    if (serialIn) fs.writeFileSync(path.join(dir, "in.bin"), serialIn), args.push("--serial-in", "in.bin");
    try {
      execFileSync(tarnelSim, [...args, main], { cwd: dir, stdio: "pipe" });
    } catch (error) {
      if (![1, 3].includes(error.status)) throw error;
    }
    const dump = JSON.parse(fs.readFileSync(path.join(dir, "dump.json"), "utf8"));
    for (const k of ["iram", "sfr", "xram", "serial"]) dump[k] = Uint8Array.from(Buffer.from(dump[k], "hex"));
    return dump;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const fixtures = path.join(here, "fixtures");
const examples = path.join(root, "examples");
const expects = fs.readdirSync(path.join(root, "tests", "sim")).filter((n) => n.endsWith(".expect")).sort();
const item = (text, kind) => new RegExp(`^${kind}\\s+(\\S+)`, "m").exec(text)?.[1];

// name, files, main, options (breaks as label names)
const cases = [
  ...expects.map((e) => {
    const text = fs.readFileSync(path.join(root, "tests", "sim", e), "utf8");
    const program = item(text, "program");
    return [e, filesIn(examples, [program + ".a51", "board.inc"]), program + ".a51", { breaks: [item(text, "final")], steps: Number(item(text, "steps")) }];
  }),
  ["the benchmark's loop, 300 000 instructions", filesIn(path.join(root, "bench"), ["sim_loop.a51"]), "sim_loop.a51", { steps: 300000 }],
  ["echo, with bytes to receive", filesIn(fixtures, ["echo.a51", "serial.inc"]), "echo.a51", { steps: 40000, serialIn: Buffer.from("hello\r\n\x00\xff") }],
  ["echo on the 8051, stopped at getc", filesIn(fixtures, ["echo.a51", "serial.inc"]), "echo.a51", { breaks: ["getc"], steps: 100, chip: 8051 }],
  ["opcode A5h", { "a5.a51": "        MOV A,#1\n        DB 0A5h\n" }, "a5.a51", {}],
  ["a halt", { "halt.a51": "        MOV R0,#0F0h\n        MOV @R0,#55h\nhere:   SJMP here\n" }, "halt.a51", {}],
  ["no instruction at all: steps 0", { "none.a51": "        MOV A,#1\nhere:   SJMP here\n" }, "none.a51", { steps: 0 }],
  ["a break at 0000h: before the first instruction", { "b0.a51": "        MOV A,#1\nhere:   SJMP here\n" }, "b0.a51", { breaks: [0] }],
  ["the 8051's missing upper RAM", { "up.a51": "        MOV R0,#0F0h\n        MOV @R0,#55h\n        MOV A,@R0\nhere:   SJMP here\n" }, "up.a51", { chip: 8051 }],
];

for (const [name, files, main, options] of cases) {
  test(`simulate matches tarnel-sim --dump: ${name}`, { skip: !tarnelSim && "no TARNEL_SIM" }, async () => {
    const { image, labels } = assemble(files, main);
    const breaks = (options.breaks ?? []).map((b) => labels[b] ?? b);
    const got = await face.simulate(image, { ...options, breaks });
    const want = native(files, main, { ...options, breaks });
    for (const k of ["reason", "pc", "steps", "cycles"]) assert.equal(got[k], want[k], k);
    for (const k of ["iram", "sfr", "xram", "serial"]) assert.deepEqual(got[k], want[k], k);
    assert.ok(got.iram instanceof Uint8Array && got.xram.length === 65536);
  });
}

// The machine's own small programs (tools/sim/test/machine_test.cpp), as
// images: name, code bytes, instructions.
const images = [
  ["add_overflow", [0x74, 0x7f, 0x24, 0x01], 2],
  ["add_carry", [0x74, 0xff, 0x24, 0x01], 2],
  ["subb_borrow", [0xd3, 0x74, 0x00, 0x94, 0x00], 3],
  ["da_a", [0x74, 0x99, 0x24, 0x01, 0xd4], 3],
  ["div_by_zero", [0x74, 0x0c, 0x75, 0xf0, 0x00, 0x84], 3],
  ["div", [0x74, 200, 0x75, 0xf0, 7, 0x84], 3],
  ["mul", [0x74, 0x80, 0x75, 0xf0, 2, 0xa4], 3],
  ["bank_3", [0x75, 0xd0, 0x18, 0x78, 0x55], 2],
  ["bit_in_ram", [0x75, 0x20, 0x00, 0xd2, 0x07], 2],
  ["upper_ram", [0x78, 0x90, 0x76, 0x3c, 0x74, 0x00, 0xe6], 4],
  ["push_sp", [0xc0, 0x81], 1],
  ["stack_wraps", [0x75, 0x81, 0xff, 0x74, 0x42, 0xc0, 0xe0], 3],
  ["movc_dptr", [0x90, 0x00, 0x05, 0xe4, 0x93, 0x77], 3],
  ["movc_pc", [0x74, 0x01, 0x83, 0x00, 0x66], 2],
  ["port_read", [0x75, 0x90, 0xf0, 0xe5, 0x90], 2],
  ["xchd", [0x78, 0x30, 0x76, 0xab, 0x74, 0xcd, 0xd6], 4],
  ["cjne_carry", [0x74, 0x05, 0xb4, 0x06, 0x00], 2],
  ["past_the_image: FFh is MOV R7,A", [0x74, 0x42], 5],
];

test("simulate matches tarnel-sim --dump on the machine's small programs, as images", { skip: !tarnelSim && "no TARNEL_SIM" }, async () => {
  for (const [name, code, steps] of images) {
    const image = Uint8Array.from(code);
    for (const chip of [8051, 8052]) {
      const got = await face.simulate(image, { steps, chip });
      const want = native({ "p.bin": image }, "p.bin", { steps, chip });
      for (const k of ["reason", "pc", "steps", "cycles"]) assert.equal(got[k], want[k], `${name} on the ${chip}: ${k}`);
      for (const k of ["iram", "sfr", "xram", "serial"]) assert.deepEqual(got[k], want[k], `${name} on the ${chip}: ${k}`);
    }
  }
});

test("simulate refuses options it cannot mean", async () => {
  const image = new Uint8Array([0x80, 0xfe]);
  for (const [options, message] of [
    [{ chip: 8031 }, /chip is 8051 or 8052/],
    [{ clock: 0 }, /clock is a frequency/],
    [{ steps: -1 }, /steps is a number/],
    [{ breaks: [0x10000] }, /a break is an address/],
  ])
    await assert.rejects(face.simulate(image, options), message);
  const r = await face.simulate(image, { clock: 12000000 });
  assert.deepEqual([r.reason, r.pc, r.steps, r.seconds], ["halt", 0, 0, 0]);
});

// What the Run pane shows of a state (runview.js).

test("the terminal's text of the bytes sent", () => {
  for (const [chunks, text] of [
    [[[72, 105, 13, 10]], "Hi\n"],
    [[[13], [10]], "\n"],  // CR LF across two chunks
    [[[65, 13, 66]], "A\\rB"],
    [[[9, 0, 0x7f, 0xff, 10]], "\t\\x00\\x7F\\xFF\n"],
    [[[]], ""],
  ])
    assert.equal(terminalText(chunks.map((c) => Uint8Array.from(c))), text, JSON.stringify(chunks));
  assert.equal(terminalText([Uint8Array.from("abcdef", (c) => c.charCodeAt(0))], 3), "def");
});

test("the registers: PSW's flags by name, the bank's R0-R7, the changes marked", () => {
  const state = { pc: 0x1234, iram: new Uint8Array(256), sfr: new Uint8Array(128) };
  state.sfr[0xd0 - 0x80] = 0x88;  // CY, RS0: bank 1
  state.sfr[0xe0 - 0x80] = 0x41;
  state.iram[8] = 0x11;
  state.iram[15] = 0x77;
  const before = { pc: 0x1234, iram: new Uint8Array(256), sfr: new Uint8Array(128) };
  const html = registerView(state, before);
  for (const want of [
    '<span class="reg changed" data-reg="A"><b>A</b> 41</span>',
    '<span class="reg" data-reg="PC"><b>PC</b> 1234</span>',
    '<span class="flag on changed" data-flag="CY">CY=1</span>',
    '<span class="flag on changed" data-flag="RS0">RS0=1</span>',
    '<span class="flag" data-flag="OV">OV=0</span>',
    '<span class="reg changed" data-reg="bank"><b>bank</b> 1</span>',
    '<span class="reg changed" data-reg="R0"><b>R0</b> 11</span>',
    '<span class="reg changed" data-reg="R7"><b>R7</b> 77</span>',
  ])
    assert.ok(html.includes(want), want);
  assert.ok(!registerView(state, null).includes("changed"));
});

test("the SFRs by chip, and where the stack starts", () => {
  const sfr = new Uint8Array(128);
  assert.equal((sfrRows(sfr, null, 8052).match(/<tr/g) ?? []).length, 26);
  assert.ok(!sfrRows(sfr, null, 8051).includes("T2CON"));
  for (const [statements, base] of [
    [[], 0x08],
    [[{ bytes: Uint8Array.of(0x75, 0x81, 0x5f) }], 0x60],
    [[{ bytes: Uint8Array.of(0x75, 0x82, 0x5f) }, { bytes: Uint8Array.of(0x75, 0x81, 0x2f) }], 0x30],
    [[{ bytes: Uint8Array.of(0x75, 0x81, 0xff) }], 0x00],
  ])
    assert.equal(stackBase(statements), base);
});
