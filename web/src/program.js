// What the page derives from a run and a program, as plain functions of
// plain data (tested in Node by test/program.test.mjs): the listing's lines
// matched to the statements, the code ranges for Intel HEX, the hex view of
// the image, and the program packed into a URL fragment and back.
import { deflateSync, inflateSync, strFromU8, strToU8 } from "fflate";
import MemoryMap from "nrf-intel-hex";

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

/** The Intel HEX text of the code ranges (records of 16 bytes). */
export function intelHex(blocks) {
  return new MemoryMap(blocks).asHexString(16) + "\n";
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

/** The program of a fragment that packProgram made, or null. */
export function unpackProgram(fragment) {
  const m = /^#?code=([A-Za-z0-9_-]+)$/.exec(fragment);
  if (!m) return null;
  try {
    const data = JSON.parse(strFromU8(inflateSync(fromBase64Url(m[1]))));
    if (data.v !== 1 || !Array.isArray(data.files) || !data.files.length) return null;
    const files = data.files.filter((f) => Array.isArray(f) && typeof f[0] === "string" && typeof f[1] === "string");
    return files.length ? { files, active: typeof data.active === "string" ? data.active : files[0][0] } : null;
  } catch {
    return null;
  }
}
