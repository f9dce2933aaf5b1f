// The page in a real browser: headless Chromium, driven by playwright-core,
// against the built page (build/web) served on 127.0.0.1, used as a person
// uses it: the clock example, its listing and console, the downloads, an
// error planted on a line, a shared link opened in a fresh page, a phone's
// screen, and the face window.tarnel.
//   TARNEL_WEB=build/web node --test test/browser.test.mjs
// TARNEL_SCREENSHOT names where the screenshot goes (web/screenshot.png for
// the README); by default a file in the temporary folder.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { packProgram } from "../src/program.js";
import { launchChromium } from "./chromium.mjs";
import { haveTools, imageHex } from "./cli.mjs";
import { serve } from "./serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const webDir = path.resolve(process.env.TARNEL_WEB ?? path.join(root, "build", "web"));
const golden = path.join(root, "tests", "golden", "cases", "example_clock");
const screenshot = process.env.TARNEL_SCREENSHOT ?? path.join(os.tmpdir(), "tarnel-playground.png");

const examples = Object.fromEntries(
  ["clock.a51", "board.inc", "sort.a51"].map((n) => [n, fs.readFileSync(path.join(root, "examples", n), "utf8")]),
);

const bytesOfHex = (text) =>
  Uint8Array.from(text.replace(/#.*$/gm, "").match(/[0-9A-Fa-f]{2}/g) ?? [], (d) => parseInt(d, 16));

let server;
let browser;
let page;  // the page of the clock example, shared by the tests in order

before(async () => {
  server = await serve(webDir);
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1400, height: 860 }, acceptDownloads: true });
  page.on("pageerror", (error) => assert.fail("the page failed: " + error.message));
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function summary(p, text) {
  await p.waitForFunction((t) => document.getElementById("summary").textContent.startsWith(t), text, { timeout: 30000 });
}

test("the clock example loads, assembles with 0 errors, and shows its listing and the console text", async () => {
  await page.goto(server.url);
  await summary(page, "0 errors");
  assert.equal(await page.textContent("#summary"), "0 errors · last code location 0x01A4");
  assert.deepEqual(await page.$$eval("#tabs .tab[data-file]", (tabs) => tabs.map((t) => t.dataset.file)), ["clock.a51", "board.inc"]);
  const consoleText = await page.$eval("#console", (e) => e.textContent);
  assert.equal(consoleText, fs.readFileSync(path.join(golden, "stdout"), "utf8"));
  const shown = await page.$$eval("#listing .cm-line", (lines) => lines.slice(0, 12).map((l) => l.textContent));
  const listing = fs.readFileSync(path.join(golden, "out", "clock.lst"), "utf8").split("\n");
  assert.deepEqual(shown, listing.slice(0, 12));
});

const clockLines = fs.readFileSync(path.join(golden, "in", "clock.a51"), "utf8").split("\n");
const startLine = clockLines.findIndex((l) => l.startsWith("start:")) + 1;  // MOV SP,#STACK_BASE-1 at 0030

async function cursorTo(p, line) {
  await p.click("#editor .cm-content");
  await p.keyboard.press("Control+Home");
  for (let i = 1; i < line; i++) await p.keyboard.press("ArrowDown");
  await p.waitForFunction((l) => document.getElementById("cursor-info").textContent.startsWith(`clock.a51 line ${l}`), line);
}

test("the statement under the cursor shows its address and bytes; a listing line leads to its source", async () => {
  await cursorTo(page, startLine);
  assert.equal(await page.textContent("#cursor-info"), `clock.a51 line ${startLine} — 0030: 75 81 5F`);
  assert.match(await page.textContent("#listing .cm-current-statement"), /^0030 75 81 5F +start: +MOV SP,#60h-1$/);
  await cursorTo(page, 1);
  await page.click("#listing .cm-line:has-text('0033 D2 90')");
  await page.waitForFunction(() => document.getElementById("cursor-info").textContent.includes("0033"));
  assert.equal(await page.textContent("#cursor-info"), `clock.a51 line ${startLine + 1} — 0033: D2 90`);
});

test("a file in a new tab is included, and its listing lines lead to it", async () => {
  const p = await browser.newPage({ viewport: { width: 1400, height: 860 } });
  await p.goto(server.url);
  await summary(p, "0 errors");
  p.once("dialog", (dialog) => dialog.accept("tune.inc"));
  await p.click("#tabs .tab.add");
  await p.waitForSelector("#tabs .tab.active[data-file='tune.inc']");
  await p.click("#editor .cm-content");
  await p.keyboard.type("melody: db 1,2,3,4\n");
  await p.click("#tabs .tab[data-file='clock.a51']");
  await p.click("#editor .cm-content");
  await p.keyboard.press("Control+End");
  await p.keyboard.type('.include "tune.inc"\n');
  await p.waitForFunction(() => document.getElementById("console").textContent.includes("last code location 0x01A8"));
  await p.$eval("#listing .cm-scroller", (e) => (e.scrollTop = e.scrollHeight));
  await p.click("#listing .cm-line:has-text('01A5 01 02 03 04')");
  await p.waitForSelector("#tabs .tab.active[data-file='tune.inc']");
  assert.equal(await p.textContent("#cursor-info"), "tune.inc line 1 — 01A5: 01 02 03 04");
  await p.close();
});

test("the image in hexadecimal, sixteen bytes a row", async () => {
  await page.click("[data-pane='hex']");
  await page.waitForSelector("#hex .cm-line");
  const rows = await page.$$eval("#hex .cm-line", (lines) => lines.slice(0, 4).map((l) => l.textContent));
  assert.deepEqual(rows, [
    "0000  02 00 30 FF FF FF FF FF FF FF FF 02 00 D0 FF FF  ..0.............",
    "0010  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF  ................",
    "0020  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF  ................",
    "0030  75 81 5F D2 90 C2 00 75 D0 08 7F 64 75 D0 00 75  u._....u...du..u",
  ]);
  await page.click("[data-pane='listing']");
});

test("the downloads are the program's image and listing, and Intel HEX of the code", async () => {
  const take = async (button) => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
    return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
  };
  const bin = await take("#download-bin");
  assert.equal(bin.name, "clock.bin");
  assert.deepEqual(new Uint8Array(bin.bytes), bytesOfHex(fs.readFileSync(path.join(golden, "out", "clock.bin.hex"), "utf8")));
  const lst = await take("#download-lst");
  assert.equal(lst.name, "clock.lst");
  assert.equal(lst.bytes.toString("utf8"), fs.readFileSync(path.join(golden, "out", "clock.lst"), "utf8"));
  const hex = await take("#download-hex");
  assert.equal(hex.name, "clock.hex");
  assert.match(hex.bytes.toString(), /^:03000000020030CB\n/);
  assert.match(hex.bytes.toString(), /:00000001FF\n$/);
  // Byte for byte what tarnel-image --hex writes: no extended-address record.
  if (haveTools) {
    const cli = imageHex({ "clock.a51": examples["clock.a51"], "board.inc": examples["board.inc"] }, "clock.a51");
    assert.equal(hex.bytes.toString("latin1"), cli.hex);
  }
});

test("an error and a trap planted in the source are marked on their lines, with their messages", async () => {
  const lines = clockLines.length;
  await page.click("#editor .cm-content");
  await page.keyboard.press("Control+End");
  await page.keyboard.type("        mov a,#300");
  await page.keyboard.press("Enter");  // the editor keeps the indentation
  await page.keyboard.type("mov a,@r2");
  await summary(page, "1 errors");
  const consoleText = await page.$eval("#console", (e) => e.textContent);
  assert.match(consoleText, new RegExp(`clock\\.a51 line ${lines + 1} : syntax error\\n        mov a,@r2\\n`));
  const marked = async (severity, line, message) => {
    const range = page.locator(`#editor .cm-line:has-text("${line.trim()}") .cm-lintRange-${severity}`).first();
    await page.mouse.move(0, 0);
    await range.hover();
    await page.waitForSelector(".cm-tooltip-lint");
    assert.match(await page.textContent(".cm-tooltip-lint"), message);
  };
  assert.equal(await page.locator("#editor .cm-line:has(.cm-lintRange-error)").count(), 1);
  assert.equal(await page.locator("#editor .cm-line:has(.cm-lintRange-warning)").count(), 2);
  await marked("error", "        mov a,@r2", /syntax error/);
  // The checker says why: the form the instruction lacks.
  await marked("warning", "        mov a,@r2", /MOV has no operand form 'a,@r2'/);
  await marked("warning", "        mov a,#300", /immediate 300 \(12Ch\) does not fit a byte/);
});

test("a shared link opens the same program in a fresh page", async () => {
  await page.waitForFunction(() => location.hash.startsWith("#code="));
  await page.click("#share");
  const link = await page.inputValue("#share-link");
  assert.equal(link, page.url());
  const context = await browser.newContext();
  const fresh = await context.newPage();
  await fresh.goto(link);
  await summary(fresh, "1 errors");
  assert.equal(await fresh.$eval("#console", (e) => e.textContent), await page.$eval("#console", (e) => e.textContent));
  assert.deepEqual(await fresh.$$eval("#tabs .tab[data-file]", (t) => t.map((x) => x.dataset.file)), ["clock.a51", "board.inc"]);
  await fresh.click("#editor .cm-content");
  await fresh.keyboard.press("Control+End");
  assert.equal(await fresh.locator("#editor .cm-line").last().textContent(), "        mov a,@r2");
  await context.close();
});

test("window.tarnel.assemble answers with the console text, status, image, listing and record", async () => {
  const result = await page.evaluate(async () => {
    const r = await window.tarnel.assemble({ "a.a51": "x: nop\n   sjmp x\n" }, "a.a51", { listing: true });
    return { console: r.console, status: r.status, image: Array.from(r.image), listing: r.listing, labels: r.record.labels };
  });
  assert.equal(result.status, 0);
  assert.match(result.console, /\n0 errors\n/);
  assert.deepEqual(result.image, [0x00, 0x80, 0xfd]);
  assert.equal(result.listing, "0000 00" + " ".repeat(33) + "x: nop\n" + "0001 80 FD" + " ".repeat(30) + "   sjmp x\n");
  assert.deepEqual(result.labels, [{ name: "x", value: 0, kind: "code", file: 0, line: 1 }]);
  const none = await page.evaluate(async () => (await window.tarnel.assemble({}, "b.a51")).image);
  assert.equal(none, null);
});

test("the screenshot, and a phone's screen without sideways scrolling", async () => {
  const shot = await browser.newPage({ viewport: { width: 1280, height: 760 } });
  await shot.goto(server.url);
  await summary(shot, "0 errors");
  await shot.click("#listing .cm-line:has-text('0030 75 81 5F')");  // the source scrolls to it
  await shot.waitForFunction(() => document.getElementById("cursor-info").textContent.includes("0030"));
  await shot.screenshot({ path: screenshot });
  assert.ok(fs.readFileSync(screenshot).subarray(1, 4).toString() === "PNG");
  await shot.close();

  const phone = await browser.newPage({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  await phone.goto(server.url);
  await summary(phone, "0 errors");
  const widths = await phone.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} pixels wide on a screen of ${widths[1]}`);
  // The source, the listing and the console are views of their own, each
  // the screen's width; the listing can hide its byte columns.
  const rect = (selector) => phone.evaluate((s) => document.querySelector(s).getBoundingClientRect().toJSON(), selector);
  const visible = (selector) => phone.isVisible(selector);
  assert.ok(await visible("#editor .cm-content"));
  assert.ok(!(await visible("#listing")) && !(await visible("#console")));
  await phone.tap("[data-view='output']");
  assert.ok(await visible("#listing .cm-line"));
  assert.ok(!(await visible("#editor")));
  assert.ok((await rect(".output")).width > 350, "the listing has the screen's width");
  const start = (lines) => lines.find((l) => l.startsWith("0030 "));
  const listed = () => phone.$$eval("#listing .cm-line", (lines) => lines.map((l) => l.textContent));
  assert.match(start(await listed()), /^0030 75 81 5F +start:/);
  await phone.tap("#hide-bytes");
  assert.equal(start(await listed()), "0030 start:  MOV SP,#60h-1");
  await phone.tap("[data-view='console-box']");
  assert.ok(await visible("#console"));
  assert.ok(!(await visible("#listing")));
  // Touch targets of 44 pixels at least.
  const small = await phone.$$eval("button:not([hidden]), select, .tab .close", (all) =>
    all
      .filter((b) => b.offsetParent !== null)
      .map((b) => [b.id || b.textContent, b.getBoundingClientRect()])
      .filter(([, r]) => r.width < 44 || r.height < 44)
      .map(([name]) => name),
  );
  assert.deepEqual(small, []);
  if (process.env.TARNEL_PHONE_SCREENSHOT) await phone.screenshot({ path: process.env.TARNEL_PHONE_SCREENSHOT, fullPage: true });
  await phone.close();
});

// ---------------------------------------------------------------------------
// The page as a new user tries it: each test in a fresh browser context
// (its own storage), on a program given by a link.

const linkTo = (files, active = Object.keys(files)[0]) =>
  server.url + "#" + packProgram({ files: Object.entries(files), active });

async function freshPage(options = {}) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 860 }, acceptDownloads: true, ...options });
  const p = await context.newPage();
  p.on("pageerror", (error) => assert.fail("the page failed: " + error.message));
  return p;
}

const runs = (p) => p.evaluate(() => Number(document.body.dataset.runs ?? 0));
async function nextRun(p, before) {
  await p.waitForFunction((n) => Number(document.body.dataset.runs ?? 0) > n, before, { timeout: 30000 });
}

async function typeAtEnd(p, text) {
  await p.click("#editor .cm-content");
  await p.keyboard.press("Control+End");
  await p.keyboard.type(text);
}

const editorText = (p) => p.evaluate(() => [...document.querySelectorAll("#editor .cm-line")].map((l) => l.textContent).join("\n"));

test("half a million messages: the first lines shown, the rest counted and downloadable, no long task", async () => {
  const source = "x: NOP\n".repeat(1000);
  const p = await freshPage();
  await p.goto(linkTo({ "x.a51": source }));
  await summary(p, "499500 errors");
  await p.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => e.duration))).observe({ type: "longtask" });
  });
  const before = await runs(p);
  await typeAtEnd(p, ";");
  await nextRun(p, before);
  await p.waitForTimeout(300);  // the tasks after the run is shown: marks, layout
  const longest = Math.max(0, ...(await p.evaluate(() => window.longTasks)));
  console.log(`the longest task: ${longest} ms`);
  assert.ok(longest <= 100, `a task of ${longest} ms on the page's thread`);
  const shown = await p.$eval("#console", (e) => e.textContent.split("\n").length);
  assert.ok(shown <= 201, `${shown} lines shown`);
  const more = await p.textContent("#console-more-text");
  const [, count] = /^… (\d+) more lines$/.exec(more);
  assert.match(await p.textContent("#messages-more"), /^… \d+ more messages are not marked on the lines$/);
  const [download] = await Promise.all([p.waitForEvent("download"), p.click("#download-console")]);
  const whole = fs.readFileSync(await download.path(), "latin1");
  assert.equal(whole.split("\n").length - 1, Number(count) + 200);
  assert.match(whole, /\n499500 errors\n/);
  await p.context().close();
});

test("work is kept: in the browser's storage, and one step back from an example or New", async () => {
  const p = await freshPage();
  await p.goto(server.url);
  await summary(p, "0 errors");
  await typeAtEnd(p, "; mine");
  await p.waitForFunction(() => (localStorage.getItem("tarnel.program") ?? "").length > 0 && location.hash.length > 10);
  await p.waitForTimeout(500);
  // The plain address again: the program as it was left.
  await p.goto(server.url);
  await summary(p, "0 errors");
  await typeAtEnd(p, "");
  assert.match(await editorText(p), /; mine$/);
  // An example in its place, then Back.
  await p.selectOption("#examples", "sort.a51");
  await p.waitForSelector("#tabs .tab.active[data-file='sort.a51']");
  assert.match(await p.textContent("#notice"), /Back brings your files back/);
  await p.goBack();
  await p.waitForSelector("#tabs .tab.active[data-file='clock.a51']");
  await typeAtEnd(p, "");
  assert.match(await editorText(p), /; mine$/);
  // A link to another program, opened in a new tab where this one is
  // kept, then Back.
  const q = await p.context().newPage();
  await q.goto(linkTo({ "other.a51": "        NOP\n" }));
  await summary(q, "0 errors");
  assert.deepEqual(await q.$$eval("#tabs .tab[data-file]", (t) => t.map((x) => x.dataset.file)), ["other.a51"]);
  assert.match(await q.textContent("#notice"), /Back brings back the program you had/);
  await q.goBack();
  await q.waitForSelector("#tabs .tab.active[data-file='clock.a51']");
  await typeAtEnd(q, "");
  assert.match(await editorText(q), /; mine$/);
  await q.close();
  // New, then Back.
  await p.click("#new");
  await p.waitForSelector("#tabs .tab.active[data-file='main.a51']");
  assert.deepEqual(await p.$$eval("#tabs .tab[data-file]", (t) => t.map((x) => x.dataset.file)), ["main.a51"]);
  assert.equal(await editorText(p), "");
  await p.goBack();
  await p.waitForSelector("#tabs .tab.active[data-file='clock.a51']");
  await typeAtEnd(p, "");
  assert.match(await editorText(p), /; mine$/);
  await p.context().close();
});

test("a link that cannot be read says so, leaves the address as it was, and shows the last program", async () => {
  const big = "nop\n".repeat(17 * 256 * 1024);  // 17 MB
  const cases = [
    [server.url + "#code=AAAA", /cannot be read: the link is cut or damaged/],
    [linkTo({ "a.a51": "nop\n".repeat(300) }).slice(0, -12), /cannot be read/],
    [linkTo({ "big.a51": big }), /unpacks to more than 16 MB/],
  ];
  for (const [link, said] of cases) {
    const p = await freshPage();
    await p.goto(link);
    await summary(p, "0 errors");
    assert.match(await p.textContent("#notice"), said);
    await p.waitForTimeout(600);  // past the pause after which the page writes the address
    assert.equal(p.url(), link);
    assert.deepEqual(await p.$$eval("#tabs .tab[data-file]", (t) => t.map((x) => x.dataset.file)), ["clock.a51", "board.inc"]);
    await p.context().close();
  }
});

test("typing in the label and indent style: each line where it belongs; Tab to the next column stop", async () => {
  const p = await freshPage();
  await p.goto(server.url);
  await summary(p, "0 errors");
  await p.click("#new");
  await p.waitForSelector("#tabs .tab.active[data-file='main.a51']");
  await p.click("#editor .cm-content");
  for (const [i, line] of ["        NOP", "X EQU 5", "start:  NOP", "Y EQU 6"].entries()) {
    if (i) await p.keyboard.press("Enter");
    await p.keyboard.type(line);
  }
  assert.equal(await editorText(p), "        NOP\nX EQU 5\nstart:  NOP\nY EQU 6");
  await p.keyboard.press("Enter");
  await p.keyboard.type("loop:");
  await p.keyboard.press("Tab");
  await p.keyboard.type("sjmp loop");
  await p.keyboard.press("Enter");
  await p.keyboard.type("ret");
  assert.equal(await editorText(p), "        NOP\nX EQU 5\nstart:  NOP\nY EQU 6\nloop:   sjmp loop\n        ret");
  await summary(p, "0 errors");
  await p.context().close();
});

test("runs that stop or fail: the summary says why, the listing pane too, and nothing downloads", async () => {
  const labels = Array.from({ length: 1500 }, (_, i) => `l${i}: nop`).join("\n") + "\n";
  const cases = [
    ["a fatal stop", labels, "fatal: symbol table overflow - TARNEL aborted", /the run stopped in pass 1: fatal: symbol table overflow/],
    ["a pass 1 error", "        bogus\n", "1 errors", /pass 2 runs only when pass 1 finds no error/],
    ["a pass 2 error", "        MOV DPTR,#5/0\n", "1 errors", null],
  ];
  const p = await freshPage();
  for (const [what, source, said, note] of cases) {
    await p.goto(linkTo({ "t.a51": source }));
    await p.reload();
    await summary(p, said);
    if (note) assert.match(await p.textContent("#listing .cm-placeholder"), note, what);
    for (const id of ["#download-bin", "#download-lst", "#download-hex"]) assert.ok(await p.isDisabled(id), `${what}: ${id}`);
    assert.match(await p.textContent("#download-note"), /^No downloads: the run (stopped|failed)/, what);
  }
  await p.context().close();
});

test("an error in an included file marks its tab and the main tab; the cursor line follows the tab", async () => {
  const p = await freshPage();
  const board = examples["board.inc"].split("\n");
  await p.goto(linkTo({ "clock.a51": examples["clock.a51"], "board.inc": board.slice(0, 3).join("\n") + "\n  bogus\n" + board.slice(3).join("\n") }));
  await summary(p, "1 errors");
  for (const name of ["clock.a51", "board.inc"]) {
    await p.waitForSelector(`#tabs .tab.has-error[data-file='${name}'] .mark[aria-label='has errors']`);
  }
  await p.click("#tabs .tab[data-file='board.inc']");
  await p.click("#editor .cm-content");
  await p.keyboard.press("Control+Home");
  await p.keyboard.press("ArrowDown");
  await p.waitForFunction(() => document.getElementById("cursor-info").textContent.startsWith("board.inc line 2"));
  await p.click("#tabs .tab[data-file='clock.a51']");
  await p.waitForFunction(() => document.getElementById("cursor-info").textContent.startsWith("clock.a51 line"));
  await p.context().close();
});

test("the main file renamed without a dot is refused, with the command line's rule", async () => {
  const p = await freshPage();
  await p.goto(server.url);
  await summary(p, "0 errors");
  const said = [];
  p.on("dialog", (dialog) => {
    said.push(dialog.message());
    dialog.type() === "prompt" ? dialog.accept("prog") : dialog.accept();
  });
  await p.focus("#tabs .tab[data-file='clock.a51']");
  await p.keyboard.press("F2");
  await p.waitForFunction(() => true);
  assert.equal(said.length, 2);
  assert.match(said[1], /tarnel adds \.a51 to a source name without a dot/);
  assert.deepEqual(await p.$$eval("#tabs .tab[data-file]", (t) => t.map((x) => x.dataset.file)), ["clock.a51", "board.inc"]);
  await summary(p, "0 errors");
  // A link whose main file has such a name: the page says the rule.
  for (const [name, said] of [
    ["prog", /tarnel adds \.a51 to a source name without a dot/],
    ["prog.bin", /tarnel writes prog\.bin itself/],
  ]) {
    await p.goto(linkTo({ [name]: "        NOP\n" }));
    await p.reload();
    await p.waitForFunction(() => !document.getElementById("notice").hidden);
    assert.match(await p.textContent("#notice"), said, name);
  }
  await p.context().close();
});

test("a dropped file keeps its bytes as the command line reads them: Latin-1 as Latin-1, UTF-8 as UTF-8", async () => {
  for (const [encoding, bytes] of [["latin1", [0xe9]], ["utf8", [0xc3, 0xa9]]]) {
    const p = await freshPage();
    await p.goto(linkTo({ "main.a51": '.include "text.inc"\n' }));
    await summary(p, "1 errors");
    const content = Array.from(Buffer.from("        DB 'é'\n", encoding));
    const before = await runs(p);
    await p.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(data)], "text.inc"));
      document.getElementById("editor").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, content);
    await nextRun(p, before);
    await summary(p, "0 errors");
    const [download] = await Promise.all([p.waitForEvent("download"), p.click("#download-bin")]);
    assert.deepEqual([...fs.readFileSync(await download.path())], bytes, encoding);
    assert.equal((await p.$$("#tabs .tab[data-file='text.inc'] .badge")).length, encoding === "latin1" ? 1 : 0);
    // Through a shared link the bytes stay the same.
    await p.waitForTimeout(500);
    const again = await p.context().newPage();
    await again.goto(p.url());
    await summary(again, "0 errors");
    const [second] = await Promise.all([again.waitForEvent("download"), again.click("#download-bin")]);
    assert.deepEqual([...fs.readFileSync(await second.path())], bytes, encoding + " through the link");
    await p.context().close();
  }
});

test("the editor explains: hover on an instruction and a label, go to definition, completion, the forms being typed", async () => {
  const p = await freshPage();
  await p.goto(server.url);
  await summary(p, "0 errors");
  const hoverOn = async (line, word) => {
    await p.mouse.move(0, 0);
    await p.locator(`#editor .cm-line:has-text("${line}") span`, { hasText: new RegExp(`^${word}$`) }).first().hover();
    await p.waitForSelector(".cm-tarnel-hover");
    return p.textContent(".cm-tarnel-hover");
  };
  const ljmpLine = clockLines.findIndex((l) => l.includes("LJMP start")) + 1;
  await cursorTo(p, ljmpLine);
  const ljmp = await hoverOn("LJMP start", "LJMP");
  assert.match(ljmp, /^LJMP addr16 — 3 bytes, 2 cycles: .+\n0000: 02 00 30$/);
  // F12 on "start" goes to its line.
  await p.keyboard.press("End");
  await p.keyboard.press("F12");
  await p.waitForFunction((l) => document.getElementById("cursor-info").textContent.startsWith(`clock.a51 line ${l} `), startLine);
  const label = await hoverOn("start:", "start");
  assert.match(label, new RegExp(`^start = 0030h, a code label, defined at clock\\.a51 line ${startLine}$`));
  // Completion of a mnemonic, and of a label in the operands.
  await typeAtEnd(p, "\ndjn");
  await p.waitForSelector(".cm-tooltip-autocomplete");
  assert.ok((await p.$$eval(".cm-tooltip-autocomplete li", (l) => l.map((x) => x.textContent))).some((t) => t.startsWith("DJNZ")));
  await p.waitForTimeout(100);  // the list takes keys a moment after it opens
  await p.keyboard.press("ArrowDown");
  await p.keyboard.press("Enter");
  // The forms of DJNZ while its operands are typed, the one being typed in bold.
  await p.keyboard.type(" r7,sta");
  await p.waitForSelector("#signature:not([hidden])");
  assert.match(await p.textContent("#signature"), /DJNZ Rn,rel/);
  assert.equal(await p.textContent("#signature div:has-text('DJNZ Rn') b"), "rel");
  await p.click(".cm-tooltip-autocomplete li:has-text('start')");
  assert.match(await editorText(p), /\n {8}DJNZ r7,start$/);
  await p.context().close();
});

test("the first screen: what the page does, the examples by what they show, the banner folded, the version", async () => {
  const p = await freshPage();
  await p.goto(server.url);
  await summary(p, "0 errors");
  assert.match(await p.textContent("#intro"), /^\s*Assembles as you type\. Each listing line shows the address, the code bytes and the source line\.\s*$/);
  const options = await p.$$eval("#examples option", (o) => o.map((x) => x.textContent));
  assert.ok(options.includes("sort.a51: sorts sixteen numbers in internal RAM and searches them"), options.join(" | "));
  assert.ok(!(await p.isVisible("#console .banner")));
  await p.click("#banner-toggle");
  assert.ok(await p.isVisible("#console .banner"));
  assert.equal(await p.getAttribute("#banner-toggle", "aria-expanded"), "true");
  assert.equal(await p.textContent("#version"), `version ${JSON.parse(fs.readFileSync(path.join(here, "..", "package.json"), "utf8")).version}`);
  await p.context().close();
});

test("from the keyboard: the file tabs, the output tabs, the listing; a focus ring; the cursor line not announced", async () => {
  const p = await freshPage();
  await p.goto(server.url);
  await summary(p, "0 errors");
  assert.deepEqual(await p.$$eval("#tabs .tab[data-file]", (t) => t.map((x) => x.getAttribute("aria-controls"))), ["editor", "editor"]);
  assert.equal(await p.getAttribute("#cursor-info", "aria-live"), null);
  // Arrow keys between the file tabs; Delete closes an included file.
  await p.focus("#tabs .tab[data-file='clock.a51']");
  await p.keyboard.press("ArrowRight");
  await p.waitForSelector("#tabs .tab.active[data-file='board.inc']");
  assert.equal(await p.evaluate(() => document.activeElement.dataset.file), "board.inc");
  p.once("dialog", (d) => d.accept());
  await p.keyboard.press("Delete");
  await p.waitForFunction(() => !document.querySelector("#tabs .tab[data-file='board.inc']"));
  // The output tabs by arrow keys; the listing and the image take the focus.
  await p.focus("[data-pane='listing']");
  await p.keyboard.press("ArrowRight");
  assert.ok(await p.isVisible("#hex"));
  assert.equal(await p.getAttribute("[data-pane='hex']", "aria-controls"), "hex");
  await p.keyboard.press("ArrowLeft");
  assert.ok(await p.isVisible("#listing"));
  await p.focus("#listing .cm-content");
  assert.equal(await p.evaluate(() => document.activeElement.closest("#listing") !== null), true);
  // Enter on a listing line goes to its source line.
  await p.keyboard.press("Control+Home");
  for (let i = 0; i < 3; i++) await p.keyboard.press("ArrowDown");
  await p.keyboard.press("Enter");
  await p.waitForFunction(() => document.activeElement.closest("#editor") !== null);
  assert.match(await p.textContent("#cursor-info"), /^clock\.a51 line \d+ — 00/);
  // The editor shows a ring while it has the focus (the editor marks its
  // focus a moment after it takes it: wait for that, then look).
  await p.waitForSelector("#editor .cm-editor.cm-focused", { timeout: 5000 });
  const ring = await p.$eval("#editor .cm-editor", (e) => getComputedStyle(e).outlineStyle);
  assert.equal(ring, "solid");
  // Tab goes to the next column stop; Escape, then Tab, leaves the editor.
  await p.keyboard.press("Tab");
  assert.ok(await p.evaluate(() => document.activeElement.closest("#editor") !== null));
  await p.keyboard.press("Escape");
  await p.keyboard.press("Tab");
  assert.ok(await p.evaluate(() => document.activeElement.closest("#editor") === null), "the focus left the editor");
  await p.context().close();
});

test("the colours: the system's by default, light or dark as chosen, kept", async () => {
  const p = await freshPage({ colorScheme: "light" });
  await p.goto(server.url);
  await summary(p, "0 errors");
  const background = () => p.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const light = await background();
  await p.selectOption("#theme", "dark");
  assert.notEqual(await background(), light);
  await p.reload();
  await summary(p, "0 errors");
  assert.equal(await p.inputValue("#theme"), "dark");
  assert.notEqual(await background(), light);
  await p.context().close();
});

test("offline: once loaded, the page reloads and assembles without the network", async () => {
  const p = await freshPage();
  await p.goto(server.url);
  await summary(p, "0 errors");
  await p.evaluate(async () => {
    await navigator.serviceWorker.ready;
    // Every file in the cache before the network goes.
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith("tarnel-")));
    for (let i = 0; i < 100 && (await cache.keys()).length < 6; i++) await new Promise((r) => setTimeout(r, 50));
  });
  await p.context().setOffline(true);
  await p.reload();
  await summary(p, "0 errors");
  assert.match(await p.textContent("#version"), /^version \d+\.\d+\.\d+$/);
  await p.context().close();
});

test("each file of the page has its .gz beside it", () => {
  for (const name of ["index.html", "style.css", "app.js", "worker.js", "tarnel.wasm", "sw.js"]) {
    const file = path.join(webDir, name);
    assert.deepEqual(zlib.gunzipSync(fs.readFileSync(file + ".gz")), fs.readFileSync(file), name);
  }
});
