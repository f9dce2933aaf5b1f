// Times window.tarnel.assemble on one source in the built page, in headless
// Chromium: after warm-up runs (the engine compiles the module's hot code
// on the way), the median of the timed runs, without and with a listing,
// each from the call to the unpacked result.
//   node web_bench.mjs WEB_DIR SOURCE      prints "plain MS", "listing MS"
import fs from "node:fs";
import path from "node:path";
import { launchChromium } from "../web/test/chromium.mjs";
import { serve } from "../web/test/serve.mjs";

const [webDir, sourceFile] = process.argv.slice(2);
const name = path.basename(sourceFile);
const source = fs.readFileSync(sourceFile, "latin1");
const server = await serve(webDir);
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.getElementById("summary").textContent.includes("errors"));
  const times = await page.evaluate(
    async ({ name, source }) => {
      const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
      const files = { [name]: source };
      const out = {};
      for (const listing of [false, true]) {
        const runs = [];
        for (let i = 0; i < 40; i++) {
          const start = performance.now();
          const result = await window.tarnel.assemble(files, name, { listing });
          const ms = performance.now() - start;
          if (result.status !== 0) throw new Error(result.console);
          if (i >= 10) runs.push(ms);
        }
        out[listing ? "listing" : "plain"] = median(runs);
      }
      return out;
    },
    { name, source },
  );
  console.log(`plain ${times.plain.toFixed(2)}`);
  console.log(`listing ${times.listing.toFixed(2)}`);
  console.log(`chromium ${await browser.version()}`);
} finally {
  await browser.close();
  await server.close();
}
