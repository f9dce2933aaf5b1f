// The 8051 of the WebAssembly module (web/wasm/entry.cpp's tarnel_sim_*)
// as an object: an image loaded and reset, breaks, bytes for the receiver,
// runs of a number of instructions, and the state read out at a stop. The
// module holds one machine; a second Machine over it replaces the first.
// Runs alike in a Web Worker and Node. simulate() is a whole run with the
// meanings of tarnel-sim --dump.

const REASONS = ["break", "halt", "steps", "error"];
const CALLS = new Set([0x12, 0x11, 0x31, 0x51, 0x71, 0x91, 0xb1, 0xd1, 0xf1]);  // LCALL, ACALL

export class Machine {
  /** `image`: the code bytes from 0000h (a Uint8Array), `chip` 8051 or
   *  8052. */
  constructor(module, image, { chip = 8052 } = {}) {
    this.module = module;
    this.chip = chip;
    this.breaks = [];
    this.load(image);
  }

  load(image) {
    const m = this.module;
    this.codeAt = m._tarnel_sim_new(this.chip === 8051 ? 0 : 1);
    m.HEAPU8.set(image.subarray(0, 65536), this.codeAt);
    m._tarnel_sim_reset();
    this.serial = [];  // every byte sent since reset, in chunks
    this.setBreaks(this.breaks);
  }

  reset() {
    this.module._tarnel_sim_reset();
    this.serial = [];
  }

  setBreaks(list) {
    this.breaks = [...list];
    this.#writeBreaks(this.breaks);
  }

  #writeBreaks(list) {
    const at = this.module._tarnel_sim_breaks(list.length);
    const words = new Uint16Array(this.module.HEAPU8.buffer, at, list.length);
    list.forEach((a, i) => (words[i] = a));
  }

  /** Queues `bytes` (a Uint8Array) for the receiver. */
  receive(bytes) {
    if (!bytes.length) return;
    const at = this.module._tarnel_sim_serial_room(bytes.length);
    this.module.HEAPU8.set(bytes, at);
    this.module._tarnel_sim_receive();
  }

  /** At most `limit` instructions, to a break, a halt or an error; with
   *  `outOf` (an SP), also to the RET that takes SP below it: the end of
   *  that call. Returns { reason, ran, sent } (`sent` the bytes sent
   *  meanwhile). */
  run(limit, { outOf = -1 } = {}) {
    const stop = this.module._tarnel_sim_run(limit, outOf);
    return { reason: REASONS[stop], ran: this.module._tarnel_sim_ran(), sent: this.#take() };
  }

  /** One instruction, whether or not PC is at a break. */
  step(options = {}) {
    this.#writeBreaks([]);
    try {
      return this.run(1, options);
    } finally {
      this.#writeBreaks(this.breaks);
    }
  }

  /** Where a step over the instruction at PC stops: past a call, its
   *  return address; else null (a plain step). */
  overTarget() {
    const pc = this.pc;
    const op = this.module.HEAPU8[this.codeAt + pc];
    if (!CALLS.has(op)) return null;
    return (pc + (op === 0x12 ? 3 : 2)) & 0xffff;
  }

  #take() {
    const m = this.module;
    const size = m._tarnel_sim_sent_size();
    if (!size) return new Uint8Array(0);
    const at = m._tarnel_sim_sent();
    const bytes = m.HEAPU8.slice(at, at + size);
    m._tarnel_sim_take();
    this.serial.push(bytes);
    return bytes;
  }

  get pc() {
    return this.module._tarnel_sim_pc();
  }
  get sp() {
    return this.module.HEAPU8[this.module._tarnel_sim_sfr() + 1];
  }
  get p1() {
    return this.module.HEAPU8[this.module._tarnel_sim_sfr() + 0x10];
  }
  get steps() {
    return this.module._tarnel_sim_steps();
  }
  get cycles() {
    return this.module._tarnel_sim_cycles();
  }

  /** The state at a stop, copied: { pc, steps, cycles, iram, sfr, xram,
   *  serial } as tarnel-sim --dump gives them. */
  state() {
    const m = this.module;
    const copy = (at, size) => m.HEAPU8.slice(at, at + size);
    return {
      pc: m._tarnel_sim_pc(),
      steps: m._tarnel_sim_steps(),
      cycles: m._tarnel_sim_cycles(),
      iram: copy(m._tarnel_sim_iram(), 256),
      sfr: copy(m._tarnel_sim_sfr(), 128),
      xram: copy(m._tarnel_sim_xram(), 65536),
      serial: concat(this.serial),
    };
  }
}

export function concat(chunks) {
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) out.set(c, at), (at += c.length);
  return out;
}

/** The options of simulate() checked and given their defaults. */
export function simulateOptions({ breaks = [], steps, serialIn, chip = 8052, clock = 11059200 } = {}) {
  if (chip !== 8051 && chip !== 8052) throw new Error(`chip is 8051 or 8052, not ${chip}`);
  if (!(clock > 0)) throw new Error(`clock is a frequency in Hz, not ${clock}`);
  if (steps !== undefined && !(Number.isInteger(steps) && steps >= 0)) throw new Error(`steps is a number of instructions, not ${steps}`);
  for (const b of breaks)
    if (!(Number.isInteger(b) && b >= 0 && b <= 0xffff)) throw new Error(`a break is an address from 0 to 0FFFFh, not ${b}`);
  const bytes = typeof serialIn === "string" ? new TextEncoder().encode(serialIn) : (serialIn ?? new Uint8Array(0));
  return { breaks, steps, serialIn: bytes, chip, clock };
}

/** A whole run from reset, as tarnel-sim runs it: until a break, a halt,
 *  opcode A5h or `steps` instructions (without steps or a break, a program
 *  that loops forever runs forever). `slice` instructions at a time, with
 *  `between()` awaited after each (a worker lets its messages in there).
 *  The result has the meanings of tarnel-sim --dump, and `seconds`, the
 *  time the cycles stand for at `clock`. */
export async function simulate(module, image, options = {}, { slice = 1 << 20, between = async () => {} } = {}) {
  const o = simulateOptions(options);
  const machine = new Machine(module, image instanceof Uint8Array ? image : Uint8Array.from(image), { chip: o.chip });
  machine.setBreaks(o.breaks);
  machine.receive(o.serialIn);
  let reason;
  for (;;) {
    const left = o.steps === undefined ? slice : Math.min(slice, o.steps - machine.steps);
    ({ reason } = machine.run(left));
    if (reason !== "steps" || (o.steps !== undefined && machine.steps >= o.steps)) break;
    await between();
  }
  const state = machine.state();
  return { reason, ...state, seconds: (state.cycles * 12) / o.clock };
}
