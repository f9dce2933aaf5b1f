// The Run pane in a real browser: headless Chromium, driven by
// playwright-core, against the built page (build/web), used as a person
// uses it: an example run to its serial output, a breakpoint set in the
// gutter of an included file and stopped at, Step and Step over, the
// registers read in the panes, keys typed into the terminal and echoed,
// Pause of a program that never ends, an edit during a run; and
// window.tarnel.simulate against the native tarnel-sim's --dump.
//   TARNEL_WEB=build/web TARNEL_SIM=tarnel-sim node --test test/runpane.test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { packProgram } from "../src/program.js";
import { launchChromium } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const webDir = path.resolve(process.env.TARNEL_WEB ?? path.join(root, "build", "web"));
const tarnelSim = process.env.TARNEL_SIM && path.resolve(process.env.TARNEL_SIM);
if (!tarnelSim && process.env.CI === "true") throw new Error("TARNEL_SIM names no tarnel-sim");

const read = (dir, name) => fs.readFileSync(path.join(dir, name), "utf8");
const echo = { "echo.a51": read(path.join(here, "fixtures"), "echo.a51"), "serial.inc": read(path.join(here, "fixtures"), "serial.inc") };
const lineOf = (text, start) => text.split("\n").findIndex((l) => l.startsWith(start)) + 1;

let server;
let browser;
let page = null;

before(async () => {
  server = await serve(webDir);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const linkTo = (files, active = Object.keys(files)[0]) => server.url + "#" + packProgram({ files: Object.entries(files), active });

async function open(files) {
  await page?.close();
  page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  page.on("pageerror", (error) => assert.fail("the page failed: " + error.message));
  await page.goto(linkTo(files));
  await page.waitForFunction(() => document.getElementById("summary").textContent.startsWith("0 errors"), null, { timeout: 30000 });
  // The first good image is loaded at once: the panes show the machine at reset.
  await page.waitForFunction(() => Number(document.body.dataset.simStops) >= 1, null, { timeout: 30000 });
  assert.match(await page.textContent("#run-status"), /^At reset at 0000h/);
}

const stops = () => page.evaluate(() => Number(document.body.dataset.simStops ?? 0));
/** Clicks a control and waits for the stop it leads to. */
async function control(id) {
  const before = await stops();
  await page.click("#run-" + id);
  await page.waitForFunction((n) => Number(document.body.dataset.simStops ?? 0) > n, before, { timeout: 30000 });
  return page.textContent("#run-status");
}
const register = (name) => page.$eval(`#run-registers [data-reg="${name}"]`, (e) => e.textContent.split(" ").pop());

/** Clicks the breakpoint gutter beside `line` of the file shown. */
async function clickGutter(line) {
  const gutter = await page.$eval("#editor .cm-breakpoint-gutter", (e) => e.getBoundingClientRect().x + 4);
  const box = await page.$eval(`#editor .cm-content .cm-line:nth-child(${line})`, (e) => {
    e.scrollIntoView({ block: "center" });
    const r = e.getBoundingClientRect();
    return { y: r.y + r.height / 2 };
  });
  await page.mouse.click(gutter, box.y);
}

test("an example runs to its halt with its serial output in the terminal", async () => {
  await open({ "hello.a51": read(path.join(root, "examples"), "hello.a51"), "board.inc": read(path.join(root, "examples"), "board.inc") });
  await page.click("#run-run");
  await page.waitForFunction(() => document.getElementById("run-status").textContent.startsWith("Halted"), null, { timeout: 30000 });
  const text = await page.textContent("#run-terminal");
  assert.ok(text.startsWith("Hello, world!\nSquares from 1 to 12:\n  n n*n hex\n  1   1 01h\n"), text);
  assert.ok(text.endsWith(" 12 144 90h\n"), text);
  assert.equal(await register("SP"), "5F");
  assert.match(await page.textContent("#run-counts"), /^\d+ cycles, \d+ instructions · [\d.]+ (ms|s) at 11\.0592 MHz$/);
  // The time at another clock; external RAM from an address typed in.
  const cycles = Number(/^(\d+) cycles/.exec(await page.textContent("#run-counts"))[1]);
  await page.fill("#run-clock", "12");
  await page.dispatchEvent("#run-clock", "change");
  assert.ok((await page.textContent("#run-counts")).endsWith(`${((cycles * 12) / 12e6 * 1e3).toFixed(3)} ms at 12 MHz`) ||
    (await page.textContent("#run-counts")).endsWith(`${((cycles * 12) / 12e6).toFixed(6)} s at 12 MHz`));
  await page.fill("#run-xram-at", "1234");
  await page.dispatchEvent("#run-xram-at", "change");
  assert.match(await page.textContent("#run-xram"), /^1230 00 00 /);
});

test("Step and Step over a call: the registers, the changes marked, the line of PC", async () => {
  await open(echo);
  assert.equal(await register("PC"), "0000");
  assert.equal(await register("SP"), "07");
  // The machine's panes are folded away until the program is run or stepped.
  assert.equal(await page.isVisible("#run-registers"), false);
  assert.match(await control("step"), /^Stepped at 0003h/);  // MOV SP,#2Fh
  assert.equal(await page.isVisible("#run-registers"), true);
  assert.equal(await register("SP"), "2F");
  assert.ok(await page.$eval('#run-registers [data-reg="SP"]', (e) => e.classList.contains("changed")));
  // Step over by its key, F10, which the button's title gives.
  assert.equal(await page.getAttribute("#run-over", "title"), "one instruction; a call runs to its return (F10)");
  const before = await stops();
  await page.keyboard.press("F10");
  await page.waitForFunction((n) => Number(document.body.dataset.simStops) > n, before, { timeout: 30000 });
  assert.match(await page.textContent("#run-status"), /^Stepped at 0006h/);  // over LCALL setup, to loop
  assert.equal(await register("SP"), "2F");
  assert.equal(await page.$eval('#run-sfrs [data-sfr="TMOD"] td:last-child', (e) => e.textContent), "20");
  assert.equal(await page.$eval('#run-sfrs [data-sfr="SCON"] td:last-child', (e) => e.textContent), "50");
  assert.equal(await page.textContent("#editor .cm-pc-line"), echo["echo.a51"].split("\n")[lineOf(echo["echo.a51"], "loop:") - 1]);
  assert.match(await page.textContent("#listing .cm-pc-line"), /^0006 12 00 [0-9A-F]{2} +loop:/);
  // From reset again: into the call, then out of it.
  assert.match(await control("reset"), /^At reset at 0000h/);
  assert.equal(await page.$eval("#editor .cm-pc-line", (e) => e.textContent), "start:  MOV     SP,#2Fh");
  await control("step");
  assert.match(await control("step"), /^Stepped at 00/);
  assert.equal(await page.$eval("#tabs .tab.active", (e) => e.dataset.file), "serial.inc");
  assert.equal(await page.textContent("#editor .cm-pc-line"), echo["serial.inc"].split("\n")[lineOf(echo["serial.inc"], "setup:") - 1]);
  assert.equal(await register("SP"), "31");
  assert.ok(await page.$eval('#run-iram td[data-address="49"]', (e) => e.classList.contains("stack") && e.classList.contains("sp")));
  assert.ok(!(await page.$eval('#run-iram td[data-address="50"]', (e) => e.classList.contains("stack"))));
  assert.ok(await page.$eval('#run-iram td[data-address="8"]', (e) => !e.classList.contains("reg")));
  assert.match(await control("out"), /^Stepped at 0006h/);
  assert.equal(await register("SP"), "2F");
  assert.equal(await page.$eval("#tabs .tab.active", (e) => e.dataset.file), "echo.a51");
});

test("Step over a call that calls itself from the same place ends at its own return", async () => {
  const source = [
    "        ORG     0",
    "start:  MOV     SP,#2Fh",
    "        MOV     R0,#3",
    "        LCALL   down",
    "done:   SJMP    done",
    "down:   DJNZ    R0,again",
    "        RET",
    "again:  LCALL   down            ; stepped over with R0 = 2: it comes here again",
    "        RET",
    "",
  ].join("\n");
  await open({ "rec.a51": source });
  await clickGutter(8);
  await page.click("#run-run");
  await page.waitForFunction(() => document.getElementById("run-status").textContent.startsWith("Stopped at a breakpoint"), null, { timeout: 30000 });
  assert.equal(await register("R0"), "02");
  const sp = await register("SP");
  await clickGutter(8);
  assert.match(await control("over"), /^Stepped at 0010h/);  // the RET after "again: LCALL down"
  assert.equal(await register("SP"), sp);
  assert.equal(await register("R0"), "00");
});

test("a breakpoint in the included file stops the run there; typed keys are echoed, A holds the last", async () => {
  await open(echo);
  await page.click('#tabs .tab[data-file="serial.inc"]');
  const putc = lineOf(echo["serial.inc"], "putc:");
  await clickGutter(putc);
  assert.match(await page.textContent("#run-status"), new RegExp(`^Breakpoint set: serial.inc line ${putc} \\(`));
  await clickGutter(1);  // a comment: no code
  assert.match(await page.textContent("#run-status"), /holds no code/);
  await page.click('#tabs .tab[data-file="echo.a51"]');
  assert.match(await control("reset"), /^At reset at 0000h/);
  await page.click("#run-run");
  await page.waitForFunction(() => document.body.dataset.simRunning === "true");
  await page.click("#run-terminal");
  await page.keyboard.type("h");
  await page.waitForFunction(() => document.getElementById("run-status").textContent.startsWith("Stopped at a breakpoint"), null, { timeout: 30000 });
  assert.equal(await page.$eval("#tabs .tab.active", (e) => e.dataset.file), "serial.inc");
  assert.equal(await page.textContent("#editor .cm-pc-line"), echo["serial.inc"].split("\n")[putc - 1]);
  assert.equal(await register("A"), "68");
  // The breakpoint off again: the rest is echoed while the program runs.
  await clickGutter(putc);
  await page.click("#run-run");
  await page.click("#run-terminal");
  await page.keyboard.type("i!");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("run-terminal").textContent === "hi!\\r", null, { timeout: 30000 });
  // P1 shows the last byte, CR (0Dh): the LEDs of its 0 bits lit.
  assert.deepEqual(await page.$$eval("#run-leds .led", (l) => l.map((e) => (e.classList.contains("lit") ? 1 : 0)).join("")), "11110010");
});

test("Pause stops a program that never ends, promptly; an edit during a run stops it and says so", async (t) => {
  // The echo is still running, waiting for bytes.
  assert.equal(await page.evaluate(() => document.body.dataset.simRunning), "true");
  const before = await stops();
  const took = await page.evaluate(async (n) => {
    const started = performance.now();
    document.getElementById("run-pause").click();
    while (Number(document.body.dataset.simStops) <= n) await new Promise((r) => setTimeout(r, 1));
    return performance.now() - started;
  }, before);
  assert.match(await page.textContent("#run-status"), /^Paused at 00/);
  assert.ok(took < 1000, `Pause took ${took} ms`);
  t.diagnostic(`Pause answered in ${took.toFixed(1)} ms`);
  await page.click("#run-run");
  await page.waitForFunction(() => document.body.dataset.simRunning === "true");
  await page.click("#editor .cm-content");
  await page.keyboard.press("Control+End");
  const runs = await page.evaluate(() => Number(document.body.dataset.runs));
  await page.keyboard.type("; more\n");
  await page.waitForFunction(() => document.body.dataset.simRunning === "false", null, { timeout: 30000 });
  assert.equal(await page.textContent("#run-status"), "The source changed, so the run stopped; Run starts again from reset with the new image.");
  // Run at once: it waits for the new text's image, and starts from reset with it.
  assert.match(await control("run"), /^At reset at 0000h/);
  assert.ok(Number(await page.evaluate(() => document.body.dataset.runs)) > runs);
  await control("pause");
});

// The programs of the simulator's tests through window.tarnel.simulate.
const expects = fs.readdirSync(path.join(root, "tests", "sim")).filter((n) => n.endsWith(".expect")).sort();
const item = (text, kind) => new RegExp(`^${kind}\\s+(\\S+)`, "m").exec(text)?.[1];

function nativeDump(files, main, breaks, steps) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tarnel-runpane-"));
  try {
    for (const [n, t] of Object.entries(files)) fs.writeFileSync(path.join(dir, n), t);
    const args = ["--dump", "dump.json", ...breaks.flatMap((b) => ["--break", "0x" + b.toString(16)]), "--steps", String(steps), main];
    try {
      execFileSync(tarnelSim, args, { cwd: dir, stdio: "pipe" });
    } catch (error) {
      if (error.status !== 3) throw error;
    }
    return JSON.parse(fs.readFileSync(path.join(dir, "dump.json"), "utf8"));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test("window.tarnel.simulate gives tarnel-sim's dump for the simulator's example programs", { skip: !tarnelSim && "no TARNEL_SIM" }, async () => {
  for (const e of expects) {
    const text = read(path.join(root, "tests", "sim"), e);
    const main = item(text, "program") + ".a51";
    const files = { [main]: read(path.join(root, "examples"), main), "board.inc": read(path.join(root, "examples"), "board.inc") };
    const steps = Number(item(text, "steps"));
    const got = await page.evaluate(
      async ({ files, main, final, steps }) => {
        const r = await window.tarnel.assemble(files, main);
        const address = r.record.labels.find((l) => l.name === final).value;
        const s = await window.tarnel.simulate(r.image, { breaks: [address], steps });
        const hex = (b) => Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
        const kinds = ["iram", "sfr", "xram", "serial"].map((k) => s[k] instanceof Uint8Array);
        return { address, kinds, reason: s.reason, pc: s.pc, steps: s.steps, cycles: s.cycles, iram: hex(s.iram), sfr: hex(s.sfr), xram: hex(s.xram), serial: hex(s.serial) };
      },
      { files, main, final: item(text, "final"), steps },
    );
    const want = nativeDump(files, main, [got.address], steps);
    assert.deepEqual(got.kinds, [true, true, true, true]);
    for (const k of ["reason", "pc", "steps", "cycles", "iram", "sfr", "xram", "serial"]) assert.equal(got[k], want[k], `${e}: ${k}`);
  }
});
