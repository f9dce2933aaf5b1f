// The JavaScript face of the assembler: a request (the files and the
// command line) packed into bytes for the WebAssembly module, and the bytes
// it hands back unpacked into { console, status, image, listing, record }.
// The packing is the one web/wasm/entry.cpp describes. Runs alike in a
// page, a Web Worker and Node. simulate (machine.js) runs an image on the
// module's 8051.

import { simulate } from "./machine.js";

export { simulate };

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8");

const LABEL_KINDS = ["code", "ds", "local"];
const SEVERITIES = ["error", "warning"];
const CUT_FIELDS = ["immediate", "direct", "bit", "db_item", "data"];

// Texts are written straight into one buffer, made large enough for the
// worst case of UTF-8 (three bytes for each UTF-16 unit): encodeInto is
// quicker than encode, which makes a buffer of its own for every text.
class Packer {
  constructor(room) {
    this.out = new Uint8Array(room);
    this.view = new DataView(this.out.buffer);
    this.at = 0;
  }
  static room(value) {
    return 4 + (typeof value === "string" ? value.length * 3 : value.length);
  }
  word(value) {
    this.view.setUint32(this.at, value >>> 0, true);
    this.at += 4;
  }
  text(value) {
    const start = this.at;
    this.at += 4;
    if (typeof value === "string") {
      this.at += encoder.encodeInto(value, this.out.subarray(this.at)).written;
    } else {
      this.out.set(value, this.at);
      this.at += value.length;
    }
    this.view.setUint32(start, this.at - start - 4, true);
  }
  bytes() {
    return this.out.subarray(0, this.at);
  }
}

class Unpacker {
  constructor(bytes) {
    this.bytes = bytes;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    this.at = 0;
  }
  word() {
    const v = this.view.getUint32(this.at, true);
    this.at += 4;
    return v;
  }
  int() {
    const v = this.view.getInt32(this.at, true);
    this.at += 4;
    return v;
  }
  raw() {
    const n = this.word();
    const b = this.bytes.subarray(this.at, this.at + n);
    this.at += n;
    return b;
  }
  text() {
    return decoder.decode(this.raw());
  }
  list(item) {
    const out = new Array(this.word());
    for (let i = 0; i < out.length; i++) out[i] = item();
    return out;
  }
  skip(bytes) {
    this.at += bytes;
  }
  skipText() {
    const n = this.word();  // read before the sum: it moves `at`
    this.at += n;
  }
  /** The first `limit` items of a list, the rest passed over by `skip`
   *  (which makes no objects): { items, total }. */
  cutList(item, skip, limit) {
    const total = this.word();
    const items = new Array(Math.min(total, limit));
    for (let i = 0; i < items.length; i++) items[i] = item();
    for (let i = items.length; i < total; i++) skip();
    return { items, total };
  }
}

/** The names and texts of `files`: an object or a Map from names to texts
 *  (strings, written as UTF-8, or Uint8Arrays, taken as they are). */
function entriesOf(files) {
  return files instanceof Map ? [...files.entries()] : Object.entries(files);
}

/** The request for a run with the program's command line `args` (after the
 *  program name) over `files`. */
export function packRequest(files, args, { record = true, check = false } = {}) {
  const entries = entriesOf(files);
  let room = 12;
  for (const a of args) room += Packer.room(a);
  for (const [name, text] of entries) room += Packer.room(name) + Packer.room(text);
  const p = new Packer(room);
  p.word(args.length);
  for (const a of args) p.text(a);
  p.word(entries.length);
  for (const [name, text] of entries) p.text(name), p.text(text);
  p.word((record ? 1 : 0) | (check ? 2 : 0));
  return p.bytes();
}

// Of a run with `limit`, the diagnostics past it are counted, not unpacked.
function unpackRecord(u, limit = Infinity) {
  const record = { pass: u.int(), stopped: u.text() };
  record.files = u.list(() => ({ name: u.text(), path: u.text() }));
  const diagnostics = u.cutList(
    () => ({ file: u.int(), line: u.int(), pass: u.int(), message: u.text(), shown: u.text(), offset: u.int() }),
    () => (u.skip(12), u.skipText(), u.skipText(), u.skip(4)),
    limit,
  );
  record.diagnostics = diagnostics.items;
  record.diagnosticsTotal = diagnostics.total;
  record.statements = u.list(() => ({
    file: u.int(),
    line: u.int(),
    address: u.word(),
    size: u.int(),
    listed: u.word() !== 0,
    bytes: u.raw(),
  }));
  record.labels = u.list(() => ({
    name: u.text(),
    value: u.word(),
    kind: LABEL_KINDS[u.word()],
    file: u.int(),
    line: u.int(),
  }));
  record.equs = u.list(() => ({ name: u.text(), text: u.text(), file: u.int(), line: u.int() }));
  record.includes = u.list(() => ({ file: u.int(), line: u.int(), target: u.text(), targetFile: u.int() }));
  record.cuts = u.list(() => ({
    file: u.int(),
    line: u.int(),
    field: CUT_FIELDS[u.word()],
    value: u.int(),
    byte: u.word(),
  }));
  return record;
}

// The result's first fields, which every reading of it takes alike: the
// status, whether the image and listing were made, and their bytes.
function unpackHead(u) {
  const status = u.int();
  const hasImage = u.word() !== 0;
  const hasListing = u.word() !== 0;
  const consoleBytes = u.raw();
  const image = u.raw().slice();
  const listingBytes = u.raw();
  return { status, hasImage, hasListing, consoleBytes, image, listingBytes };
}

// One finding of the checker, as the entry packs it.
function unpackFinding(u) {
  return { file: u.int(), line: u.int(), column: u.int(), severity: SEVERITIES[u.word()], message: u.text() };
}

/** The result of a run from the bytes the module handed back. With `raw`,
 *  the console text and the listing stay bytes (Uint8Array) instead of
 *  being read as UTF-8. `image` is null when the run ended before it made
 *  the image (the usage line, a source that cannot be opened), `listing`
 *  null when none was asked for or it could not be made. `findings` are
 *  the checker's (the assembler's errors with the best column known, and
 *  warnings about the traps of the language) when the request asked for
 *  them with `check`, else empty. */
export function unpackResult(bytes, { raw = false } = {}) {
  const u = new Unpacker(bytes);
  const { status, hasImage, hasListing, consoleBytes, image, listingBytes } = unpackHead(u);
  const record = unpackRecord(u);
  const findings = u.list(() => unpackFinding(u));
  return {
    console: raw ? consoleBytes.slice() : decoder.decode(consoleBytes),
    status,
    image: hasImage ? image : null,
    listing: hasListing ? (raw ? listingBytes.slice() : decoder.decode(listingBytes)) : null,
    record,
    findings,
  };
}

const OVERFLOW = encoder.encode("List str overflow\n");

// Whether the console bytes hold the line "List str overflow".
function hasOverflow(bytes) {
  for (let at = bytes.indexOf(OVERFLOW[0]); at >= 0; at = bytes.indexOf(OVERFLOW[0], at + 1)) {
    if ((at === 0 || bytes[at - 1] === 10) && OVERFLOW.every((b, i) => bytes[at + i] === b)) return true;
  }
  return false;
}

/** What a result's console text holds, found by a pass over its bytes
 *  (in the worker, for the page): `lines` its number of lines, `head` where
 *  its first `limit` lines end, `tail` where its last ten start, and
 *  `overflow` whether it says a line was too long for the listing. */
export function scanConsole(bytes, limit) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const size = view.getUint32(12, true);
  const text = bytes.subarray(16, 16 + size);
  let lines = 0;
  let head = text.length;
  const ends = [];  // where the last eleven lines end
  for (let at = text.indexOf(10); at >= 0; at = text.indexOf(10, at + 1)) {
    if (++lines === limit) head = at + 1;
    ends.push(at);
    if (ends.length > 11) ends.shift();
  }
  if (text.length && text[text.length - 1] !== 10) lines++;
  const tail = lines > limit && ends.length > 10 ? Math.max(head, ends[0] + 1) : text.length;
  return { lines, head, tail, overflow: hasOverflow(text) };
}

/** A result cut for the page to show, from the packed result and its
 *  scanConsole: `consoleBytes` the whole console text, `console` its first
 *  `limit` lines, `consoleLines` how many it has, `consoleTail` its last
 *  ten (the summary), `listOverflow`; the first `limit` findings and
 *  diagnostics, with `findingsTotal` and `diagnosticsTotal`; and `marks`,
 *  for each file (by index) with a finding, "error" or "warning", the worst
 *  of them. The rest of a half a million messages is passed over, never
 *  made into objects. */
export function shownResult(bytes, limit, scan = scanConsole(bytes, limit)) {
  const u = new Unpacker(bytes);
  const { status, hasImage, hasListing, consoleBytes, image, listingBytes } = unpackHead(u);
  const record = unpackRecord(u, limit);
  const marks = {};
  const mark = (file, severity) => marks[file] !== "error" && (marks[file] = severity);
  const findings = u.cutList(
    () => {
      const f = unpackFinding(u);
      mark(f.file, f.severity);
      return f;
    },
    () => {
      const file = u.int();
      u.skip(8);
      mark(file, SEVERITIES[u.word()]);
      u.skipText();
    },
    limit,
  );
  return {
    status,
    image: hasImage ? image : null,
    listing: hasListing ? decoder.decode(listingBytes) : null,
    consoleBytes,
    console: decoder.decode(consoleBytes.subarray(0, scan.head)),
    consoleLines: scan.lines,
    consoleTail: decoder.decode(consoleBytes.subarray(scan.tail)),
    listOverflow: scan.overflow,
    findings: findings.items,
    findingsTotal: findings.total,
    diagnosticsTotal: record.diagnosticsTotal,
    record,
    marks,
  };
}

/** The command line that assembles `main`, with a listing when asked. */
export function argumentsFor(main, { listing = false } = {}) {
  return listing ? [main, "l"] : [main];
}

/** Runs a packed request in an instantiated module; returns the packed
 *  result, copied out of the module's memory. */
export function runPacked(module, request) {
  const at = module._tarnel_request(request.length);
  module.HEAPU8.set(request, at);
  const result = module._tarnel_run();
  return module.HEAPU8.slice(result, result + module._tarnel_result_size());
}

/** The instruction table of an instantiated module: for each opcode but
 *  0A5h, { opcode, mnemonic, operands, bytes, cycles, does }. */
export function instructionsOf(module) {
  const at = module._tarnel_instructions();
  const u = new Unpacker(module.HEAPU8.slice(at, at + module._tarnel_result_size()));
  return u.list(() => ({ opcode: u.word(), mnemonic: u.text(), operands: u.text(), bytes: u.word(), cycles: u.word(), does: u.text() }));
}

/** A face over an instantiated module, for Node and the worker. */
export function faceOf(module) {
  return {
    run(files, args, options = {}) {
      return unpackResult(runPacked(module, packRequest(files, args, options)), options);
    },
    assemble(files, main, options = {}) {
      return this.run(files, argumentsFor(main, options), options);
    },
    instructions() {
      return instructionsOf(module);
    },
    /** A run of the simulator (machine.js): a promise of { reason, pc,
     *  steps, cycles, iram, sfr, xram, serial, seconds }. */
    simulate(image, options = {}) {
      return simulate(module, image, options);
    },
  };
}
