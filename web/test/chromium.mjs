// The browser of the browser test and the benchmark: a Chromium installed
// on the machine (CHROMIUM names it, else the first of chromium,
// chromium-browser on PATH), driven headless by playwright-core, which
// never downloads a browser of its own.
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(path.delimiter))
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  return null;
}

export function launchChromium() {
  return chromium.launch({
    executablePath: findChromium(),
    // No background traffic: a machine without a network refuses it.
    args: [
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}
