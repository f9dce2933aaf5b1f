// The Web Worker that runs the assembler, so that typing never waits for
// it: a message { id, request } (a packed request) is answered by
// { id, result } (the packed result, its buffer handed over) or
// { id, error }. Requests are run one at a time, in the order they came.
import createTarnel from "tarnel-wasm";
import { runPacked } from "./face.js";

function load() {
  return createTarnel({ locateFile: (name) => new URL(name, self.location.href).href });
}

let module = load();

self.onmessage = async (event) => {
  const { id, request } = event.data;
  try {
    const result = runPacked(await module, request);
    self.postMessage({ id, result }, [result.buffer]);
  } catch (error) {
    // A module that trapped is not trusted again: the next run gets a new one.
    module = load();
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
};
