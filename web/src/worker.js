// The Web Worker that runs the assembler, so that typing never waits for
// it: a message { id, request } (a packed request) is answered by
// { id, result } (the packed result, its buffer handed over) or
// { id, error }. Requests are run one at a time, in the order they came.
// With { limit }, the answer also holds { scan }, what the console text
// holds (scanConsole in face.js), so that the page's thread never reads
// half a million messages' text to cut it. { id, instructions: true } is answered
// by { id, instructions }, the instruction table.
import createTarnel from "tarnel-wasm";
import { instructionsOf, runPacked, scanConsole } from "./face.js";

function load() {
  return createTarnel({ locateFile: (name) => new URL(name, self.location.href).href });
}

let module = load();

/** What a failure of the module says: a WebAssembly exception (the C++
 *  code's own, out of memory for one) has no message of its own. */
function describe(error) {
  if (typeof WebAssembly !== "undefined" && WebAssembly.Exception && error instanceof WebAssembly.Exception)
    return "the assembler stopped on an exception it did not catch (out of memory, most likely)";
  return String(error && error.message ? error.message : error);
}

self.onmessage = async (event) => {
  const { id, request, limit } = event.data;
  try {
    if (event.data.instructions) {
      self.postMessage({ id, instructions: instructionsOf(await module) });
      return;
    }
    const result = runPacked(await module, request);
    const scan = limit ? scanConsole(result, limit) : undefined;
    self.postMessage({ id, result, scan }, [result.buffer]);
  } catch (error) {
    // A module that trapped is not trusted again: the next run gets a new one.
    module = load();
    self.postMessage({ id, error: describe(error) });
  }
};
