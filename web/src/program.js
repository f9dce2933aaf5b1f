// What the page derives from a run and a program, as plain functions of
// plain data (tested in Node by test/program.test.mjs): the listing's lines
// matched to the statements, the code ranges for Intel HEX, the hex view of
// the image, and the program packed into a URL fragment and back.
import { Inflate, deflateSync, strFromU8, strToU8 } from "fflate";

const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, "0");
const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, "0");

/** "0030: 75 81 5F", as the listing shows a statement's address and bytes;
 *  "0030: 3 bytes" when the run stopped after pass 1, which counts them. */
export function describeStatement(s) {
  if (s.bytes.length < s.size) return `${hex4(s.address)}: ${s.size} byte${s.size === 1 ? "" : "s"}`;
  return `${hex4(s.address)}:` + Array.from(s.bytes, (b) => " " + hex2(b)).join("");
}

/** For each line of `listing` (0-based), the index of the listed statement
 *  of `record` that wrote it, or -1. A listed statement writes one line per
 *  twelve of its bytes and a last line with its source text; where the
 *  listing does not follow that (a line too long to list), the lines are
 *  matched by the address they start with. */
export function listingLines(listing, record) {
  const lines = listing.split("\n");
  if (lines.length && lines[lines.length - 1] === "") lines.pop();
  const listed = [];
  record.statements.forEach((s, i) => s.listed && listed.push(i));
  const owner = [];
  for (const i of listed) {
    const n = Math.floor(record.statements[i].bytes.length / 12) + 1;
    for (let k = 0; k < n; k++) owner.push(i);
  }
  if (owner.length === lines.length) return owner;
  return byAddress(lines, record, listed);
}

function byAddress(lines, record, listed) {
  const owner = new Array(lines.length).fill(-1);
  let at = 0;  // the statements are in listing order: search on from the last match
  let last = -1;
  lines.forEach((line, k) => {
    const m = /^([0-9A-F]{4}) /.exec(line);
    if (!m) {
      owner[k] = last;  // a line without address goes with the line above
      return;
    }
    const address = parseInt(m[1], 16);
    for (let j = at; j < listed.length; j++) {
      const s = record.statements[listed[j]];
      if (address >= s.address && address < s.address + s.bytes.length) {
        at = j;
        last = listed[j];
        break;
      }
    }
    owner[k] = last;
  });
  return owner;
}

/** Whether a statement's bytes are the 0FFh fill of an ORG (its source line
 *  is an ORG statement, with or without a label). */
export function isOrgLine(text) {
  return /^\s*(?:[A-Za-z_][A-Za-z0-9_]*[ \t]*:)?[ \t]*org(?![A-Za-z0-9_])/i.test(text);
}

/** The code ranges of a run, address -> bytes, merged where they touch:
 *  every statement's bytes except the fill of ORG statements. `sourceLine`
 *  gives the text of a statement's line (file, line). */
export function codeBlocks(record, sourceLine) {
  const pieces = [];
  for (const s of record.statements) {
    if (!s.bytes.length || isOrgLine(sourceLine(s.file, s.line) ?? "")) continue;
    pieces.push([s.address, s.bytes]);
  }
  pieces.sort((a, b) => a[0] - b[0]);
  const blocks = new Map();
  let start = -1;
  let chunk = [];
  let end = -1;
  const flush = () => start >= 0 && blocks.set(start, Uint8Array.from(chunk.flat()));
  for (const [address, bytes] of pieces) {
    if (address !== end) {
      flush();
      start = address;
      chunk = [];
    }
    chunk.push(Array.from(bytes));
    end = address + bytes.length;
  }
  flush();
  return blocks;
}

/** The Intel HEX text of the code ranges (a Map, address -> bytes): data
 *  records of 16 bytes from each range's start and the end record, as
 *  srec_cat writes them for tarnel-image --hex. Addresses are of 16 bits;
 *  with `wide` (an image past 64 KB) an extended-address record comes first
 *  and before each record whose address is in another 64 KB. */
export function intelHex(blocks, { wide = false } = {}) {
  const record = (address, type, data) => {
    let sum = data.length + ((address >> 8) & 0xff) + (address & 0xff) + type;
    let text = ":" + hex2(data.length) + hex4(address & 0xffff) + hex2(type);
    for (const b of data) (sum += b), (text += hex2(b));
    return text + hex2((0x100 - (sum & 0xff)) & 0xff) + "\n";
  };
  let out = "";
  let upper = -1;
  for (const [start, bytes] of [...blocks.entries()].sort((a, b) => a[0] - b[0]))
    for (let at = 0; at < bytes.length; at += 16) {
      const address = start + at;
      if (wide && address >>> 16 !== upper) {
        upper = address >>> 16;
        out += record(0, 4, [upper >> 8, upper & 0xff]);
      }
      out += record(address, 0, bytes.subarray(at, at + 16));
    }
  if (wide && upper < 0) out += record(0, 4, [0, 0]);
  return out + record(0, 1, []);
}

// The listing as tarnel-image reads it for its HEX: byte lines of twelve
// fields, a statement's last line with fewer, blanks to column 40 and its
// source text from there.
const TEXT_COLUMN = 40;
const FIELDS_PER_LINE = 12;
const isHexDigit = (c) => (c >= "0" && c <= "9") || (c >= "A" && c <= "F");
const isNameChar = (c) => /^[A-Za-z0-9_]$/.test(c);
const isBlank = (c) => c === " " || c === "\t" || c === "\r";

// Where the statement on a listed line starts: 0, or after its first '}'
// when the line began inside a { } comment.
function statementStart(text) {
  const firstClose = text.indexOf("}");
  if (firstClose < 0) return 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === ";" || (c === "/" && text[i + 1] === "/")) return 0;
    if (c === "{" || c === "'" || c === '"') {
      const close = text.indexOf(c === "{" ? "}" : c, i + 1);
      if (close < 0) return firstClose + 1;
      i = close;
    } else if (c === "}") {
      return firstClose + 1;
    }
  }
  return 0;
}

function skipSpace(text, i) {
  while (i < text.length) {
    if (isBlank(text[i])) i++;
    else if (text[i] === "{") {
      i = text.indexOf("}", i + 1);
      if (i < 0) return text.length;
      i++;
    } else return i;
  }
  return i;
}

/** Whether the source text of a listed statement is an ORG statement, a
 *  label before it or not, { } comments read as blanks. */
export function isOrgStatement(text) {
  let i = skipSpace(text, statementStart(text));
  for (let words = 0; words < 2; words++) {
    if (i >= text.length || !isNameChar(text[i]) || (text[i] >= "0" && text[i] <= "9")) return false;
    let end = i;
    while (end < text.length && isNameChar(text[end])) end++;
    const word = text.slice(i, end);
    const next = skipSpace(text, end);
    if (words === 0 && text[next] === ":") {
      i = skipSpace(text, next + 1);
      continue;
    }
    return word.toLowerCase() === "org";
  }
  return false;
}

function readListingLine(line) {
  if (line.length < TEXT_COLUMN) return null;
  if (/^ *$/.test(line.slice(0, TEXT_COLUMN))) return { address: null, bytes: [], last: true, text: line.slice(TEXT_COLUMN) };
  if (!/^[0-9A-F]{4} /.test(line)) return null;
  const bytes = [];
  let at = 5;
  while (bytes.length < FIELDS_PER_LINE && at + 3 <= line.length && isHexDigit(line[at]) && isHexDigit(line[at + 1]) && line[at + 2] === " ") {
    bytes.push(parseInt(line.slice(at, at + 2), 16));
    at += 3;
  }
  const address = parseInt(line.slice(0, 4), 16);
  if (bytes.length === FIELDS_PER_LINE) return line.length === at ? { address, bytes, last: false } : null;
  if (!bytes.length || !/^ *$/.test(line.slice(at, TEXT_COLUMN))) return null;
  return { address, bytes, last: true, text: line.slice(TEXT_COLUMN) };
}

/** The code ranges of an image of `size` bytes read from its listing, as
 *  tarnel-image reads them: [begin, end) pairs of every statement's bytes
 *  but the all-0FFh fill of ORG statements, adjacent ones joined; null when
 *  the listing does not show every byte of the image in order. */
export function listingRanges(listing, size) {
  const code = [];
  let bytes = 0;
  let begin = 0;
  let allFill = true;
  const lines = listing.split("\n");
  if (lines.at(-1) === "") lines.pop();
  for (const text of lines) {
    const line = readListingLine(text);
    if (!line || (line.address !== null && line.address !== (bytes & 0xffff))) return null;
    for (const b of line.bytes) allFill &&= b === 0xff;
    bytes += line.bytes.length;
    if (!line.last) continue;
    if (!(allFill && isOrgStatement(line.text)) && bytes > begin) {
      if (code.length && code.at(-1)[1] === begin) code.at(-1)[1] = bytes;
      else code.push([begin, bytes]);
    }
    begin = bytes;
    allFill = true;
  }
  return begin === bytes && bytes === size ? code : null;
}

/** Whether the console text says that a source line was too long for the
 *  listing, which then may not show every statement's bytes. */
export function listingOverflowed(consoleText) {
  return /(^|\n)List str overflow\n/.test(consoleText);
}

/** The Intel HEX that tarnel-image --hex writes for a run that went well:
 *  the code ranges that its listing shows, or the whole image when the
 *  listing does not show them all (`overflow`: a source line too long to
 *  list, listingOverflowed). */
export function hexOfRun(image, listing, overflow) {
  const ranges = (!overflow && listing !== null && listingRanges(listing, image.length)) || [[0, image.length]];
  const blocks = new Map(ranges.filter(([b, e]) => e > b).map(([b, e]) => [b, image.subarray(b, e)]));
  return intelHex(blocks, { wide: image.length > 0x10000 });
}

/** The image as rows of 16 bytes: address, bytes, and the printable ones. */
export function hexView(image) {
  const rows = [];
  for (let at = 0; at < image.length; at += 16) {
    const row = image.subarray(at, at + 16);
    const bytes = Array.from(row, hex2).join(" ").padEnd(47, " ");
    const text = Array.from(row, (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : ".")).join("");
    rows.push(`${hex4(at)}  ${bytes}  ${text}`);
  }
  return rows.join("\n");
}

function toBase64Url(bytes) {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64Url(text) {
  const s = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
  return bytes;
}

/** The program (its files in tab order, the main file first, and the file
 *  shown) as a URL fragment: deflated JSON in base64url. */
export function packProgram(program) {
  const json = JSON.stringify({ v: 1, files: program.files, active: program.active });
  return "code=" + toBase64Url(deflateSync(strToU8(json), { level: 9 }));
}

/** The most text a link or the browser's storage may unpack to: more is
 *  refused before it is held, not handed to the assembler. */
export const UNPACK_LIMIT = 16 * 1024 * 1024;

class TooLarge extends Error {}

// Inflates in pieces of 1 KB, each of which unpacks to 1 MB at most, so
// that a text past `limit` is refused before it is held whole.
function inflateLimited(bytes, limit) {
  const chunks = [];
  let total = 0;
  const inflater = new Inflate((chunk) => {
    total += chunk.length;
    if (total > limit) throw new TooLarge();
    chunks.push(chunk);
  });
  if (!bytes.length) throw new Error("empty");
  for (let at = 0; at < bytes.length; at += 1024) inflater.push(bytes.subarray(at, at + 1024), at + 1024 >= bytes.length);
  const out = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) out.set(c, (at += c.length) - c.length);
  return out;
}

/** What a fragment holds: null when it holds no program (no "code="),
 *  else { program } or { error } saying why it cannot be read. A file may
 *  carry a third field, "latin1": its text is bytes, one character each. */
export function readProgram(fragment, limit = UNPACK_LIMIT) {
  const m = /^#?code=(.*)$/s.exec(fragment);
  if (!m) return null;
  const unreadable = { error: "this link's program cannot be read: the link is cut or damaged" };
  if (!/^[A-Za-z0-9_-]+$/.test(m[1])) return unreadable;
  try {
    const data = JSON.parse(strFromU8(inflateLimited(fromBase64Url(m[1]), limit)));
    if (data.v !== 1 || !Array.isArray(data.files) || !data.files.length) return unreadable;
    const files = data.files
      .filter((f) => Array.isArray(f) && typeof f[0] === "string" && typeof f[1] === "string")
      .map((f) => (f[2] === "latin1" ? [f[0], f[1], "latin1"] : [f[0], f[1]]));
    if (!files.length) return unreadable;
    return { program: { files, active: typeof data.active === "string" ? data.active : files[0][0] } };
  } catch (error) {
    if (error instanceof TooLarge)
      return { error: `this link's program unpacks to more than ${limit / (1024 * 1024)} MB, more than the page takes` };
    return unreadable;
  }
}

/** The program of a fragment that packProgram made, or null. */
export function unpackProgram(fragment) {
  return readProgram(fragment)?.program ?? null;
}

/** A file's text as the assembler is given it: a Latin-1 file (one that
 *  was not UTF-8 when it came in) as its bytes, a character each, and a
 *  character typed into it since that Latin-1 cannot hold as UTF-8. */
export function bytesOfLatin1(text) {
  let fits = true;
  for (let i = 0; i < text.length && fits; i++) fits = text.charCodeAt(i) < 0x100;
  if (fits) return Uint8Array.from(text, (c) => c.charCodeAt(0));
  const encoder = new TextEncoder();
  const out = [];
  for (const c of text) {
    const code = c.codePointAt(0);
    if (code < 0x100) out.push(code);
    else out.push(...encoder.encode(c));
  }
  return Uint8Array.from(out);
}

/** A file's text from its bytes, as the command line reads them: UTF-8
 *  when they are UTF-8, else Latin-1 (a character for each byte, so that
 *  bytesOfLatin1 gives them back). */
export function textOfBytes(bytes) {
  try {
    return { text: new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes), latin1: false };
  } catch {
    let text = "";
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return { text, latin1: true };
  }
}

/** Why the command line could not assemble a main file of this name, or
 *  null: tarnel adds ".a51" to a name without a dot, and refuses a source
 *  that its image or listing would overwrite. */
export function mainNameProblem(name) {
  const file = name.slice(name.lastIndexOf("/") + 1);
  const dot = file.indexOf(".");
  if (dot < 0)
    return `tarnel adds .a51 to a source name without a dot, so it would read ${name}.a51: the main file's name needs a dot (${name}.a51, say).`;
  const stem = file.slice(0, dot);
  if (file === stem + ".bin" || file === stem + ".lst")
    return `tarnel writes ${file} itself (the name before the first dot, then .bin and .lst), so it refuses a source of that name.`;
  return null;
}
