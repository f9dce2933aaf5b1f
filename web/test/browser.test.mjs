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
import { launchChromium } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const webDir = path.resolve(process.env.TARNEL_WEB ?? path.join(root, "build", "web"));
const golden = path.join(root, "tests", "golden", "cases", "example_clock");
const screenshot = process.env.TARNEL_SCREENSHOT ?? path.join(os.tmpdir(), "tarnel-playground.png");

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
  assert.match(hex.bytes.toString(), /^:020000040000FA\n:03000000020030CB\n/);
  assert.match(hex.bytes.toString(), /:00000001FF\n$/);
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
  const [source, output] = await phone.evaluate(() =>
    [".source", ".output"].map((s) => document.querySelector(s).getBoundingClientRect()),
  );
  assert.ok(output.top >= source.bottom, "the listing is below the source");
  if (process.env.TARNEL_PHONE_SCREENSHOT) await phone.screenshot({ path: process.env.TARNEL_PHONE_SCREENSHOT, fullPage: true });
  await phone.close();
});
