// The command-line programs beside the page, for comparing its outputs
// with theirs: tarnel-image (TARNEL_IMAGE) running tarnel (TARNEL_CLI), as
// the build of the tests names them. Without them (a run outside ctest)
// imageHex answers null, and in CI (CI=true) it fails instead.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export const haveTools = Boolean(process.env.TARNEL_IMAGE && process.env.TARNEL_CLI);
if (!haveTools && process.env.CI === "true") throw new Error("TARNEL_IMAGE and TARNEL_CLI are not set");

/** What `tarnel-image --hex` writes for `files` (name -> text or bytes)
 *  with `main` the source named: { status, hex } (hex null when it left
 *  none). */
export function imageHex(files, main) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tarnel-web-image-"));
  try {
    for (const [name, text] of Object.entries(files)) {
      const file = path.join(dir, "in", name);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, typeof text === "string" ? Buffer.from(text, "latin1") : text);
    }
    const out = path.join(dir, "out");
    const run = spawnSync(path.resolve(process.env.TARNEL_IMAGE), ["--tarnel", path.resolve(process.env.TARNEL_CLI), "--dir", path.join(dir, "in"), "--hex", "-o", out, path.join(dir, "in", main)], {
      encoding: "latin1",
    });
    const hexFile = path.join(out, path.basename(main).split(".")[0] + ".hex");
    return { status: run.status, hex: fs.existsSync(hexFile) ? fs.readFileSync(hexFile, "latin1") : null };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
