// Times window.tarnel.assemble on one source in the built page, in headless
// Chromium: after warm-up runs, the median of 30 timed runs without and 30
// with a listing, taken in turn, each from the call to the unpacked result;
// then, for comparison, runs that also ask for the checker's findings, as
// the page's editor does.
//   node web_bench.mjs WEB_DIR SOURCE      prints "plain MS", "listing MS", "checked MS"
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
      const run = async (listing, check = false) => {
        const start = performance.now();
        const result = await window.tarnel.assemble(files, name, { listing, check });
        if (result.status !== 0) throw new Error(result.console);
        return performance.now() - start;
      };
      // Warm-up runs of both kinds first (the engine compiles the module's
      // hot code on the way), then the two kinds in turn.
      for (let i = 0; i < 20; i++) await run(i % 2 === 1);
      const plain = [];
      const listing = [];
      const checked = [];
      for (let i = 0; i < 30; i++) plain.push(await run(false)), listing.push(await run(true));
      for (let i = 0; i < 15; i++) checked.push(await run(true, true));
      return { plain: median(plain), listing: median(listing), checked: median(checked) };
    },
    { name, source },
  );
  console.log(`plain ${times.plain.toFixed(2)}`);
  console.log(`listing ${times.listing.toFixed(2)}`);
  console.log(`checked ${times.checked.toFixed(2)}  (with a listing and the checker's findings, as the editor asks)`);
  console.log(`chromium ${await browser.version()}`);
} finally {
  await browser.close();
  await server.close();
}
