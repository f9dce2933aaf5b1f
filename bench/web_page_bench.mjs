// The page's own figures, in headless Chromium over the built page: the
// cold load to the first result shown (a fresh browser context, nothing
// cached), the time from a keystroke to its diagnostics on a 5 000-line
// program (the page's pause of 150 ms after typing included), and the
// longest task on the page's thread while the 1 000 lines of "x: NOP" (half
// a million messages) are assembled again after a keystroke: as the
// browser reports long tasks (those of 50 ms or more), and as the longest
// gap between the ticks of a timer that runs all the while (which the
// shorter tasks show too). Medians of several runs, and the longest of all.
//   node web_page_bench.mjs WEB_DIR      prints "cold MS", "keystroke MS", "longtask MS", "gap MS"
import { launchChromium } from "../web/test/chromium.mjs";
import { serve } from "../web/test/serve.mjs";
import { packProgram } from "../web/src/program.js";

const [webDir] = process.argv.slice(2);
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const server = await serve(webDir);
const browser = await launchChromium();
const link = (name, text) => server.url + "#" + packProgram({ files: [[name, text]], active: name });

// 5 000 lines: labels, loops, data moves and tables, no error.
function program5000() {
  const lines = ["        ORG 0"];
  for (let i = 0; lines.length < 5000; i++) {
    lines.push(`l${i}:     MOV A,#${i % 256}`, `        ADD A,R${i % 8}`, `        MOV ${0x30 + (i % 64)}h,A`, `        DJNZ R7,l${i}`);
    if (i % 50 === 49) lines.push(`t${i}:     DB ${i % 256},1,2,3`);
  }
  return lines.slice(0, 5000).join("\n") + "\n";
}

async function page(url) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 860 } });
  const p = await context.newPage();
  await p.goto(url);
  await p.waitForFunction(() => Number(document.body.dataset.runs ?? 0) >= 1, null, { timeout: 60000 });
  return p;
}

try {
  const cold = [];
  for (let i = 0; i < 7; i++) {
    const p = await page(server.url);
    cold.push(await p.evaluate(() => performance.getEntriesByName("tarnel: first result")[0].startTime));
    await p.context().close();
  }

  const keystroke = [];
  {
    const p = await page(link("big.a51", program5000()));
    await p.click("#editor .cm-content");
    await p.keyboard.press("Control+Home");
    for (let i = 0; i < 9; i++) {
      // An error typed on the first line, then taken back: each time, from
      // the key to the marks of the run that follows it.
      const runs = await p.evaluate(() => Number(document.body.dataset.runs));
      const start = await p.evaluate(() => performance.now());
      await p.keyboard.press(i % 2 ? "Backspace" : "x");
      await p.waitForFunction((n) => Number(document.body.dataset.runs) > n, runs, { polling: "raf" });
      keystroke.push((await p.evaluate(() => performance.now())) - start);
    }
    await p.context().close();
  }

  let longest = 0;
  let gap = 0;
  {
    const p = await page(link("x.a51", "x: NOP\n".repeat(1000)));
    await p.evaluate(() => {
      window.longTasks = [0];
      new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => e.duration))).observe({ type: "longtask" });
      window.gap = 0;
      let last = performance.now();
      const tick = () => {
        const now = performance.now();
        window.gap = Math.max(window.gap, now - last);
        last = now;
        window.ticking = setTimeout(tick, 1);
      };
      tick();
    });
    await p.click("#editor .cm-content");
    for (let i = 0; i < 5; i++) {
      const runs = await p.evaluate(() => Number(document.body.dataset.runs));
      await p.keyboard.press(i % 2 ? "Backspace" : ";");
      await p.waitForFunction((n) => Number(document.body.dataset.runs) > n, runs, { timeout: 60000 });
      await p.waitForTimeout(200);
    }
    longest = await p.evaluate(() => Math.max(...window.longTasks));
    gap = await p.evaluate(() => window.gap);
    await p.context().close();
  }
  console.log(`cold ${median(cold).toFixed(0)}  (load to the first result, median of ${cold.length})`);
  console.log(`keystroke ${median(keystroke).toFixed(0)}  (5 000 lines: key to diagnostics, the 150 ms pause included, median of ${keystroke.length})`);
  console.log(`longtask ${longest.toFixed(0)}  (the longest task on the page's thread, half a million messages; 0: none over 50 ms)`);
  console.log(`gap ${gap.toFixed(0)}  (the longest gap between a 1 ms timer's ticks meanwhile)`);
  console.log(`chromium ${await browser.version()}`);
} finally {
  await browser.close();
  await server.close();
}
