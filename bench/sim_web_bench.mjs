// The Run pane's speed in headless Chromium: bench/sim_loop.a51 opened in
// the built page, Run clicked, and the time until the pane says it halted
// (the worker's slices, its progress messages and the page's updates
// included); then the same image through window.tarnel.simulate. Each the
// best of three.
//   node sim_web_bench.mjs WEB_DIR SOURCE   prints "pane STEPS MS", "simulate STEPS MS"
import fs from "node:fs";
import path from "node:path";
import { packProgram } from "../web/src/program.js";
import { launchChromium } from "../web/test/chromium.mjs";
import { serve } from "../web/test/serve.mjs";

const [webDir, sourceFile] = process.argv.slice(2);
const name = path.basename(sourceFile);
const source = fs.readFileSync(sourceFile, "utf8");
const server = await serve(webDir);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  await page.goto(server.url + "#" + packProgram({ files: [[name, source]], active: name }));
  await page.waitForFunction(() => document.getElementById("summary").textContent.startsWith("0 errors"));
  let pane = Infinity;
  let steps = 0;
  for (let i = 0; i < 3; i++) {
    await page.click("#run-reset");
    await page.waitForFunction(() => document.getElementById("run-status").textContent.startsWith("At reset"));
    const took = await page.evaluate(async () => {
      const status = document.getElementById("run-status");
      const start = performance.now();
      document.getElementById("run-run").click();
      while (!status.textContent.startsWith("Halted")) await new Promise((r) => setTimeout(r, 2));
      return performance.now() - start;
    });
    steps = Number(/(\d+) instructions/.exec(await page.textContent("#run-counts"))[1]);
    pane = Math.min(pane, took);
  }
  console.log(`pane ${steps} ${pane.toFixed(1)}`);
  const simulated = await page.evaluate(async ({ name, source }) => {
    const r = await window.tarnel.assemble({ [name]: source }, name);
    let best = Infinity;
    let steps = 0;
    for (let i = 0; i < 3; i++) {
      const start = performance.now();
      const s = await window.tarnel.simulate(r.image);
      best = Math.min(best, performance.now() - start);
      steps = s.steps;
    }
    return { steps, best };
  }, { name, source });
  console.log(`simulate ${simulated.steps} ${simulated.best.toFixed(1)}`);
} finally {
  await browser.close();
  await server.close();
}
