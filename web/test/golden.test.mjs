// Every golden case (tests/golden/cases/*) through the WebAssembly build and
// the JavaScript face that the page uses: the case's input files are handed
// over as texts in memory, and the console text, the status, the image and
// the listing must be the program's, byte for byte.
//   TARNEL_WASM=DIR node --test test/golden.test.mjs
// DIR holds tarnel.js and tarnel.wasm (build/web-wasm/web).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { faceOf } from "../src/face.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const cases = path.resolve(here, "..", "..", "tests", "golden", "cases");
const wasmDir = path.resolve(process.env.TARNEL_WASM ?? path.join(here, "..", "..", "build", "web-wasm", "web"));

// The cases whose outcome comes from the file system itself, which a run
// with its outputs in memory does not touch: a folder standing where an
// output is written, or an output named like the source, which the program
// refuses by the file's identity on disk (in memory nothing is overwritten).
// A folder named as a source, or included, reads as a missing file in
// memory as on disk, so those cases run.
const fileSystemCases = new Map([
  ["drv_image_that_cannot_be_opened", "the image's name is a folder, which the program cannot write"],
  ["drv_listing_that_cannot_be_opened", "the listing's name is a folder, which the program cannot write"],
  ["hostile_image_name_is_a_folder", "the image's name is a folder, which the program cannot write"],
  ["hostile_listing_name_is_a_folder", "the listing's name is a folder, which the program cannot write"],
  ["drv_image_that_is_the_source_is_refused", "the image would overwrite the source file on disk"],
  ["drv_listing_that_is_the_source_is_refused", "the listing would overwrite the source file on disk"],
  ["hostile_source_named_like_its_image", "the image would overwrite the source file on disk"],
]);

const { default: createTarnel } = await import(path.join(wasmDir, "tarnel.js"));
const face = faceOf(await createTarnel({ wasmBinary: fs.readFileSync(path.join(wasmDir, "tarnel.wasm")) }));

/** The files under `dir`, by their names relative to it (links read as the
 *  files they point to). */
function filesIn(dir, prefix = "") {
  const out = new Map();
  if (!fs.existsSync(dir)) return out;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    const name = prefix + entry.name;
    if (fs.statSync(full).isDirectory()) for (const [n, b] of filesIn(full, name + "/")) out.set(n, b);
    else out.set(name, new Uint8Array(fs.readFileSync(full)));
  }
  return out;
}

/** The bytes a NAME.hex file stands for: hex pairs, '#' to the line end a comment. */
function bytesOfHex(text) {
  const digits = text.replace(/#.*$/gm, "").match(/[0-9A-Fa-f]{2}/g) ?? [];
  return Uint8Array.from(digits, (d) => parseInt(d, 16));
}

// The names the program gives its outputs: cut before the first dot of the
// file name (not of a folder), ".a51" added to a source name without one.
const fileStart = (name) => name.lastIndexOf("/") + 1;
const sourceName = (name) => (name.indexOf(".", fileStart(name)) >= 0 ? name : name + ".a51");
function outputName(name, extension) {
  const dot = name.indexOf(".", fileStart(name));
  return (dot < 0 ? name : name.slice(0, dot)) + extension;
}

const read = (file) => fs.readFileSync(file, "utf8");

for (const name of fs.readdirSync(cases).sort()) {
  const dir = path.join(cases, name);
  const skip = fileSystemCases.get(name);
  test(name, { skip }, () => {
    const args = read(path.join(dir, "cmd")).split(/\s+/).filter(Boolean);
    const inputs = filesIn(path.join(dir, "in"));
    const result = face.run(inputs, args, { raw: true });

    assert.deepEqual(Buffer.from(result.console).toString("latin1"), fs.readFileSync(path.join(dir, "stdout"), "latin1"));
    assert.equal(result.status, Number(read(path.join(dir, "status"))));

    const image = args.length ? outputName(sourceName(args[0]), ".bin") : null;
    const listing = args.length ? outputName(args[0], ".lst") : null;
    const after = new Map(inputs);  // the files there after the run
    if (result.image !== null) after.set(path.posix.normalize(image), result.image);
    if (result.listing !== null) after.set(path.posix.normalize(listing), result.listing);
    for (let [file, expected] of filesIn(path.join(dir, "out"))) {
      if (file.endsWith(".hex")) (file = file.slice(0, -4)), (expected = bytesOfHex(Buffer.from(expected).toString()));
      assert.ok(after.has(file), `${file} is missing`);
      assert.deepEqual(Buffer.from(after.get(file)), Buffer.from(expected), `${file} differs`);
    }
    const absent = path.join(dir, "absent");
    for (const file of fs.existsSync(absent) ? read(absent).split("\n").filter(Boolean) : [])
      assert.ok(!after.has(file), `${file} must not be there`);
  });
}
