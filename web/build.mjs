// Builds the page: bundles web/src (the page, its worker and the simulator's) with esbuild,
// and writes it with index.html, style.css and the WebAssembly module into
// one folder that any static file server can serve, a service worker that
// keeps those files for offline use, and each file's .gz beside it.
//   node build.mjs --wasm DIR --out DIR
// DIR of --wasm holds tarnel.js and tarnel.wasm, the emscripten build's
// output (cmake --build build --target web runs all of this).
// Two modules are made here for the bundle: tarnel:grammar, the rules that
// the editor's highlighter takes from the TextMate grammar of editors/, and
// tarnel:examples, the example programs of examples/.
import { build } from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import crypto from "node:crypto";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(here);

function option(name) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) {
    console.error(`usage: node build.mjs --wasm DIR --out DIR (missing ${name})`);
    process.exit(2);
  }
  return path.resolve(process.argv[at + 1]);
}

const wasmDir = option("--wasm");
const outDir = option("--out");

/** The example programs: every examples/*.a51 and the file they include. */
function examples() {
  const dir = path.join(root, "examples");
  const files = {};
  for (const name of fs.readdirSync(dir).sort())
    if (name.endsWith(".a51") || name.endsWith(".inc")) files[name] = fs.readFileSync(path.join(dir, name), "utf8");
  return files;
}

const virtualModules = {
  "tarnel:grammar": () => fs.readFileSync(path.join(root, "editors", "tarnel.tmLanguage.json"), "utf8"),
  "tarnel:examples": () => JSON.stringify(examples()),
};

const virtual = {
  name: "tarnel-virtual",
  setup(b) {
    b.onResolve({ filter: /^tarnel:/ }, (args) => ({ path: args.path, namespace: "tarnel" }));
    b.onLoad({ filter: /.*/, namespace: "tarnel" }, (args) => ({
      contents: virtualModules[args.path](),
      loader: "json",
    }));
  },
};

const version = JSON.parse(fs.readFileSync(path.join(here, "package.json"), "utf8")).version;

fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
await build({
  entryPoints: {
    app: path.join(here, "src", "main.js"),
    worker: path.join(here, "src", "worker.js"),
    "sim-worker": path.join(here, "src", "sim-worker.js"),
  },
  outdir: outDir,
  bundle: true,
  format: "iife",
  minify: true,
  target: ["es2020"],
  alias: { "tarnel-wasm": path.join(wasmDir, "tarnel.js") },
  define: { __TARNEL_VERSION__: JSON.stringify(version) },
  plugins: [virtual],
  // The module locates its .wasm through import.meta.url unless it is told
  // where (the worker tells it); the bundle has no import.meta.
  logOverride: { "empty-import-meta": "silent" },
  logLevel: "warning",
});
for (const name of ["index.html", "style.css"]) fs.copyFileSync(path.join(here, name), path.join(outDir, name));
fs.copyFileSync(path.join(wasmDir, "tarnel.wasm"), path.join(outDir, "tarnel.wasm"));

// The service worker: the page's files under a cache named by the version
// and a digest of the files, so that a new build replaces the old cache.
const pageFiles = ["index.html", "style.css", "app.js", "worker.js", "sim-worker.js", "tarnel.wasm"];
const digest = crypto.createHash("sha256");
for (const name of pageFiles) digest.update(fs.readFileSync(path.join(outDir, name)));
const serviceWorker = fs
  .readFileSync(path.join(here, "src", "sw.js"), "utf8")
  .replace("__TARNEL_CACHE__", JSON.stringify(`tarnel-${version}-${digest.digest("hex").slice(0, 12)}`))
  .replace("__TARNEL_FILES__", JSON.stringify(["./", ...pageFiles]));
fs.writeFileSync(path.join(outDir, "sw.js"), serviceWorker);

// Each file compressed beside it, for a server that sends foo.gz for foo
// to a browser that accepts gzip.
for (const name of [...pageFiles, "sw.js"]) {
  const data = fs.readFileSync(path.join(outDir, name));
  fs.writeFileSync(path.join(outDir, name + ".gz"), zlib.gzipSync(data, { level: 9 }));
}
const size = (name) => (fs.statSync(path.join(outDir, name)).size / 1024).toFixed(0);
console.log(`web: the page is in ${outDir} (tarnel.wasm ${size("tarnel.wasm")} KB, ${size("tarnel.wasm.gz")} KB gzipped)`);
