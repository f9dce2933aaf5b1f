// The Web Worker that runs the assembler, so that typing never waits for
// it: a message { id, request } (a packed request) is answered by
// { id, result } (the packed result, its buffer handed over) or
// { id, error }. Requests are run one at a time, in the order they came.
// With { limit }, the result comes unpacked and cut for the page
// (shownResult in face.js), so that a run of half a million messages never
// reaches the page's thread whole. { id, instructions: true } is answered
// by { id, instructions }, the instruction table.
import createTarnel from "tarnel-wasm";
import { instructionsOf, runPacked, shownResult } from "./face.js";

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
    if (limit) {
      const shown = shownResult(result, limit);
      const moved = [shown.consoleBytes.buffer];
      if (shown.image) moved.push(shown.image.buffer);
      self.postMessage({ id, shown }, moved);
    } else {
      self.postMessage({ id, result }, [result.buffer]);
    }
  } catch (error) {
    // A module that trapped is not trusted again: the next run gets a new one.
    module = load();
    self.postMessage({ id, error: describe(error) });
  }
};
