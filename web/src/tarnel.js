// The page's face of the assembler, window.tarnel: each call is run by the
// worker (worker.js) and answered with a promise of the unpacked result.
//   tarnel.assemble(files, main, { listing }) -> { console, status, image, listing, record, findings }
// `files` maps names to texts (an object or a Map), `main` is the file the
// command line names. More options: `check` adds the checker's findings,
// `raw` keeps the console text and the listing as bytes (face.js).
// `limit` (a number of lines) answers with the result cut for showing
// (shownResult in face.js) instead.
// tarnel.instructions() -> the instruction table (face.js, instructionsOf).
// tarnel.run(files, args) takes the whole command line after the program
// name instead, as the program does.
// tarnel.simulate(image, { breaks, steps, serialIn, chip, clock }) -> a promise of
// { reason, pc, steps, cycles, iram, sfr, xram, serial, seconds }, the
// meanings of tarnel-sim --dump (machine.js), each call in a simulator
// worker of its own (sim-worker.js), ended when it answers.
import { argumentsFor, packRequest, shownResult, unpackResult } from "./face.js";

export function createTarnel(workerUrl = "worker.js", simWorkerUrl = "sim-worker.js") {
  const worker = new Worker(workerUrl);
  const waiting = new Map();
  let next = 1;
  worker.onmessage = (event) => {
    const { id, result, scan, instructions, error } = event.data;
    const call = waiting.get(id);
    waiting.delete(id);
    if (error !== undefined) call.reject(new Error(error));
    else if (instructions) call.resolve(instructions);
    else if (scan) call.resolve(shownResult(result, call.options.limit, scan));
    else call.resolve(unpackResult(result, call.options));
  };
  worker.onerror = (event) => {
    for (const call of waiting.values()) call.reject(new Error(event.message || "the worker failed"));
    waiting.clear();
  };

  function ask(message, transfer = [], options = {}) {
    const id = next++;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject, options });
      worker.postMessage({ id, ...message }, transfer);
    });
  }

  function run(files, args, options = {}) {
    const request = packRequest(files, args, options);
    return ask({ request, limit: options.limit }, [request.buffer], options);
  }

  function simulate(image, options = {}) {
    const sim = new Worker(simWorkerUrl);
    return new Promise((resolve, reject) => {
      sim.onmessage = ({ data }) => {
        if (data.id !== 1) return;
        sim.terminate();
        if (data.error !== undefined) reject(new Error(data.error));
        else resolve(data.result);
      };
      sim.onerror = (event) => {
        sim.terminate();
        reject(new Error(event.message || "the simulator's worker failed"));
      };
      const bytes = image instanceof Uint8Array ? image : Uint8Array.from(image);
      sim.postMessage({ id: 1, simulate: bytes, options });
    });
  }

  return {
    run,
    simulate,
    instructions: () => ask({ instructions: true }),
    assemble(files, main, options = {}) {
      return run(files, argumentsFor(main, options), options);
    },
  };
}
