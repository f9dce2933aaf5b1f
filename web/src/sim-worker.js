// The Web Worker that runs the simulator, so that the page never waits for
// a program: the run goes in slices of about 15 ms, and the messages that
// came meanwhile (Pause, bytes typed, breakpoints) are taken between them.
// In:  { load: image, chip, breaks }   a machine with the image, at reset
//      { reset }                       back to reset, the image kept
//      { breaks: [addresses] }
//      { receive: Uint8Array }         bytes for the receiver
//      { go: "run" | "step" | "over" | "out" }
//      { pause }
//      { id, simulate: image, options }   a whole run (machine.js simulate)
// Out: { progress: { pc, steps, cycles, p1, sent } } after each slice of a run,
//      { stopped: { reason, pc, steps, cycles, iram, sfr, xram, sent } } at a
//      stop: reason "reset", "break", "step", "pause", "halt" or "error";
//      { id, result } or { id, error } for simulate.
import createTarnel from "tarnel-wasm";
import { Machine, simulate } from "./machine.js";

const module = createTarnel({ locateFile: (name) => new URL(name, self.location.href).href });

let machine = null;
let going = null;  // the run under way: { pause, target (a step over's return address) }
let slice = 20000;  // instructions in a slice, fitted to about 15 ms
const SLICE_MS = 15;

// A turn of the event loop without setTimeout's clamping to 4 ms.
const channel = new MessageChannel();
const turns = [];
channel.port1.onmessage = () => turns.shift()?.();
const nextTurn = () => new Promise((resolve) => (turns.push(resolve), channel.port2.postMessage(0)));

function stopped(reason, sent) {
  going = null;
  const state = machine.state();
  delete state.serial;
  self.postMessage({ stopped: { reason, ...state, sent } }, [state.iram.buffer, state.sfr.buffer, state.xram.buffer]);
}

const progress = (sent) =>
  self.postMessage({ progress: { pc: machine.pc, steps: machine.steps, cycles: machine.cycles, p1: machine.p1, sent } });

/** A run, a step over or a step out: the first instruction whatever
 *  break PC is at, then slices until a stop. Over a call, the run stops at
 *  its return address; out of one, after the RET that takes SP below
 *  where it stands now. */
async function go(kind) {
  const target = kind === "over" ? machine.overTarget() : null;
  if (kind === "step" || (kind === "over" && target === null)) {
    const r = machine.step();
    stopped(r.reason === "steps" ? "step" : r.reason, r.sent);
    return;
  }
  const outOf = kind === "out" ? machine.sp : -1;
  const run = (going = { pause: false, target });
  // The return address reached by a deeper call of the same routine (SP
  // above where it stood) is passed: the step over ends at its own return.
  const startSp = machine.sp;
  const deeper = (r) =>
    r.reason === "break" && machine.pc === target && !userBreaks.includes(target) && ((machine.sp - startSp) << 24) >> 24 > 0;
  machine.setBreaks(breaksWith(target));
  try {
    let r = machine.step({ outOf });
    progress(r.sent);
    while (r.reason === "steps" || deeper(r)) {
      await nextTurn();
      if (run.pause) {
        if (going === run) stopped("pause", new Uint8Array(0));
        return;
      }
      if (r.reason === "break") {
        r = machine.step();
        progress(r.sent);
        continue;
      }
      const started = performance.now();
      r = machine.run(slice, { outOf });
      const took = performance.now() - started;
      if (r.reason === "steps") slice = Math.max(1000, Math.min(4_000_000, Math.round((slice * SLICE_MS) / Math.max(took, 0.5))));
      progress(r.sent);
    }
    const mine = r.reason === "break" && kind !== "run" && !userBreaks.includes(machine.pc);
    machine.setBreaks(userBreaks);
    stopped(mine ? "step" : r.reason, new Uint8Array(0));
  } finally {
    machine.setBreaks(userBreaks);
  }
}

let userBreaks = [];
const breaksWith = (target) => (target === null || target === undefined ? userBreaks : [...userBreaks, target]);

self.onmessage = async (event) => {
  const message = event.data;
  if (message.simulate) {
    try {
      const result = await simulate(await module, message.simulate, message.options, { between: nextTurn });
      self.postMessage({ id: message.id, result }, [result.iram.buffer, result.sfr.buffer, result.xram.buffer, result.serial.buffer]);
    } catch (error) {
      self.postMessage({ id: message.id, error: String(error?.message ?? error) });
    }
    return;
  }
  const m = await module;
  if (message.load) {
    if (going) going.pause = true;
    going = null;
    machine = new Machine(m, message.load, { chip: message.chip ?? 8052 });
    userBreaks = message.breaks ?? [];
    machine.setBreaks(userBreaks);
    stopped("reset", new Uint8Array(0));
  } else if (!machine) {
    return;
  } else if (message.reset) {
    if (going) going.pause = true;
    going = null;
    machine.reset();
    stopped("reset", new Uint8Array(0));
  } else if (message.breaks) {
    userBreaks = message.breaks;
    machine.setBreaks(breaksWith(going?.target));
  } else if (message.receive) {
    machine.receive(message.receive);
  } else if (message.pause) {
    if (going) going.pause = true;
  } else if (message.go && !going) {
    go(message.go);
  }
};
