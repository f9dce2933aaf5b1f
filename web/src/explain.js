// What the editor explains of a program, as plain functions of plain data
// (tested in Node by test/explain.test.mjs): from the last run's record
// (statements with their addresses and bytes, labels, EQU definitions,
// includes) and the instruction table (forms, bytes, cycles, meaning), the
// hover text of a word, where a name is defined, the completions at the
// cursor and the forms of the instruction being typed.

const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, "0");
const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, "0");
const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;

const WORD = /[A-Za-z0-9_?]/;

/** The word of `text` around `column` (0-based), or null. */
export function wordAt(text, column) {
  let from = column;
  let to = column;
  while (from > 0 && WORD.test(text[from - 1])) from--;
  while (to < text.length && WORD.test(text[to])) to++;
  if (from === to || /[0-9]/.test(text[from])) return null;
  return { word: text.slice(from, to), from, to };
}

/** Where a line's statement word stands (the first word after its label),
 *  and where its operands start: { word, from, to, operands } or null. */
export function statementWord(text) {
  const m = /^(\s*(?:[A-Za-z_?][A-Za-z0-9_?]*\s*:)?\s*)([A-Za-z_.][A-Za-z0-9_]*)/.exec(text);
  if (!m) return null;
  const from = m[1].length;
  const to = from + m[2].length;
  return { word: m[2], from, to, operands: to < text.length && /\s/.test(text[to]) ? to + 1 : null };
}

/** The instruction table by mnemonic (upper case): its forms in opcode
 *  order, the eight of R0..R7 as one of Rn and the two of @R0 and @R1 as
 *  one of @Ri. */
export function formsByMnemonic(table) {
  const by = new Map();
  const seen = new Set();
  for (const i of table) {
    const operands = i.operands.replace(/@R[01]\b/, "@Ri").replace(/\bR[0-7]\b/, "Rn");
    const key = `${i.mnemonic} ${operands}`;
    if (seen.has(key)) continue;
    seen.add(key);
    if (!by.has(i.mnemonic)) by.set(i.mnemonic, []);
    by.get(i.mnemonic).push(operands === i.operands ? i : { ...i, operands });
  }
  // The generic jump and call, which the assembler writes as one of these.
  const add = (generic, specific) => by.set(generic, [...(by.get(generic) ?? []), ...specific.flatMap((m) => by.get(m) ?? [])]);
  add("JMP", ["SJMP", "AJMP", "LJMP"]);
  add("CALL", ["ACALL", "LCALL"]);
  return by;
}

/** One form as a line: "MOV direct,#data — 3 bytes, 2 cycles: loads …". */
export function describeForm(i) {
  return `${i.mnemonic}${i.operands ? " " + i.operands : ""} — ${plural(i.bytes, "byte")}, ${plural(i.cycles, "cycle")}: ${i.does}`;
}

function sameName(a, b) {
  return a.toLowerCase() === b.toLowerCase();
}

/** The definition of `name` in the run's record: { kind: "label", label }
 *  or { kind: "equ", equ }, the last one when it is defined more than once,
 *  or null. Names are told apart without regard to case, as the
 *  assembler's are. */
export function definitionOf(record, name) {
  const label = record.labels.findLast((l) => l.name === name) ?? record.labels.findLast((l) => sameName(l.name, name));
  if (label) return { kind: "label", label };
  const equ = record.equs.findLast((e) => e.name === name) ?? record.equs.findLast((e) => sameName(e.name, name));
  if (equ) return { kind: "equ", equ };
  return null;
}

const LABEL_KINDS = { code: "a code label", ds: "a DS label", local: "a local label" };

/** The hover text of `word` on a line, or null. `statements` are the run's
 *  statements of that line, `place(file, line)` names a record's place
 *  ("clock.a51 line 53"), `forms` is formsByMnemonic of the table. */
export function hoverText({ word, isStatementWord, statements, record, forms, byOpcode, place }) {
  const upper = word.toUpperCase();
  if (isStatementWord && forms.has(upper)) {
    const lines = [];
    const s = statements.find((x) => x.bytes.length);
    const instruction = s && byOpcode.get(s.bytes[0]);
    if (instruction && forms.get(upper).some((f) => f.mnemonic === instruction.mnemonic)) {
      lines.push(describeForm(instruction));
      lines.push(`${hex4(s.address)}:` + Array.from(s.bytes, (b) => " " + hex2(b)).join(""));
    } else {
      if (statements.length) lines.push(`${hex4(statements[0].address)}: ${plural(statements[0].size, "byte")}`);
      for (const f of forms.get(upper)) lines.push(describeForm(f));
    }
    return lines.join("\n");
  }
  if (!record) return null;
  const found = definitionOf(record, word);
  if (!found) return null;
  if (found.kind === "label") {
    const l = found.label;
    return `${l.name} = ${hex4(l.value)}h, ${LABEL_KINDS[l.kind] ?? "a label"}, defined at ${place(l.file, l.line)}`;
  }
  const e = found.equ;
  return `${e.name} EQU ${e.text}, defined at ${place(e.file, e.line)}`;
}

/** The completions at the cursor, from the line's text before the word
 *  being typed: the mnemonics and directives where a statement's word
 *  goes, else the names the run defined and the reserved words that name
 *  registers, SFRs and bits. Each { label, type, detail, info }. */
export function completionsAt(before, { forms, record, reserved }) {
  const atStatement = /^\s*(?:[A-Za-z_?][A-Za-z0-9_?]*\s*:)?\s*$/.test(before) && /\s$|:$|^$/.test(before);
  const out = [];
  if (atStatement) {
    for (const [mnemonic, list] of forms)
      out.push({ label: mnemonic, type: "keyword", detail: plural(list.length, "form"), info: list.map(describeForm).join("\n") });
    for (const [word, kind] of reserved) if (kind === "directive") out.push({ label: word.toUpperCase(), type: "keyword", detail: "directive" });
    out.push({ label: ".include", type: "keyword", detail: "directive", apply: '.include ""' });
    return out;
  }
  const seen = new Set();
  if (record) {
    for (const l of record.labels) {
      if (seen.has(l.name)) continue;
      seen.add(l.name);
      out.push({ label: l.name, type: "variable", detail: `${hex4(l.value)}h` });
    }
    for (const e of record.equs) {
      if (seen.has(e.name)) continue;
      seen.add(e.name);
      out.push({ label: e.name, type: "constant", detail: `EQU ${e.text}` });
    }
  }
  for (const [word, kind] of reserved)
    if (kind === "register" || kind === "sfr" || kind === "bit") out.push({ label: word.toUpperCase(), type: "type", detail: kind === "sfr" ? "SFR" : kind });
  return out;
}

/** The forms of the instruction whose operands are being typed at the end
 *  of `before` (the line's text before the cursor): { mnemonic, forms,
 *  operand } with the number of the operand being typed (0-based), or null. */
export function signatureAt(before, forms) {
  const s = statementWord(before);
  if (!s || s.operands === null || !forms.has(s.word.toUpperCase())) return null;
  const typed = before.slice(s.operands);
  if (/[;]/.test(typed)) return null;
  const operand = (typed.replace(/'[^']*'?|"[^"]*"?/g, "").match(/,/g) ?? []).length;
  return { mnemonic: s.word.toUpperCase(), forms: forms.get(s.word.toUpperCase()), operand };
}
