// What the Run pane shows of a machine's state, as text and HTML: the
// registers with PSW's flags and the active bank, the SFRs by name, the
// bytes sent as terminal text, and where the program's stack starts.
// Changes since the stop before are marked with the class "changed".

const hex = (n, digits) => n.toString(16).toUpperCase().padStart(digits, "0");

// The SFRs by name and address, and whether only the 8052 has them.
export const SFRS = [
  ["P0", 0x80], ["SP", 0x81], ["DPL", 0x82], ["DPH", 0x83], ["PCON", 0x87], ["TCON", 0x88], ["TMOD", 0x89],
  ["TL0", 0x8a], ["TL1", 0x8b], ["TH0", 0x8c], ["TH1", 0x8d], ["P1", 0x90], ["SCON", 0x98], ["SBUF", 0x99],
  ["P2", 0xa0], ["IE", 0xa8], ["P3", 0xb0], ["IP", 0xb8], ["T2CON", 0xc8, true], ["RCAP2L", 0xca, true],
  ["RCAP2H", 0xcb, true], ["TL2", 0xcc, true], ["TH2", 0xcd, true], ["PSW", 0xd0], ["ACC", 0xe0], ["B", 0xf0],
];

// PSW's bits from 7 down to 0.
export const PSW_FLAGS = ["CY", "AC", "F0", "RS1", "RS0", "OV", "F1", "P"];

const cell = (name, text, changed) => `<span class="reg${changed ? " changed" : ""}" data-reg="${name}"><b>${name}</b> ${text}</span>`;

/** The registers of `state` ({ pc, iram, sfr }) as HTML, those that differ
 *  from `before` (or null) marked. */
export function registerView(state, before) {
  const sfr = (s, a) => s.sfr[a - 0x80];
  const psw = sfr(state, 0xd0);
  const bank = (psw >> 3) & 3;
  const rows = [];
  const byte = (name, a) => cell(name, hex(sfr(state, a), 2), before && sfr(before, a) !== sfr(state, a));
  rows.push(byte("A", 0xe0) + byte("B", 0xf0) + byte("SP", 0x81));
  const dptr = (s) => (sfr(s, 0x83) << 8) | sfr(s, 0x82);
  rows.push(
    cell("DPTR", hex(dptr(state), 4), before && dptr(before) !== dptr(state)) +
      cell("PC", hex(state.pc, 4), before && before.pc !== state.pc),
  );
  const flags = PSW_FLAGS.map((f, i) => {
    const on = (psw >> (7 - i)) & 1;
    const was = before ? (sfr(before, 0xd0) >> (7 - i)) & 1 : on;
    return `<span class="flag${on ? " on" : ""}${was !== on ? " changed" : ""}" data-flag="${f}">${f}=${on}</span>`;
  }).join(" ");
  rows.push(byte("PSW", 0xd0) + " " + flags);
  const oldBank = before ? (sfr(before, 0xd0) >> 3) & 3 : bank;
  rows.push(
    cell("bank", String(bank), oldBank !== bank) +
      [...Array(8).keys()]
        .map((r) => cell("R" + r, hex(state.iram[bank * 8 + r], 2), before && before.iram[bank * 8 + r] !== state.iram[bank * 8 + r]))
        .join(""),
  );
  return rows.map((r) => `<div class="reg-row">${r}</div>`).join("");
}

/** The SFRs of `chip` as HTML table rows: name, address, value. */
export function sfrRows(sfr, before, chip = 8052) {
  return SFRS.filter(([, , only8052]) => chip === 8052 || !only8052)
    .map(([name, a]) => {
      const changed = before && before[a - 0x80] !== sfr[a - 0x80];
      return `<tr${changed ? ' class="changed"' : ""} data-sfr="${name}"><th>${name}</th><td>${hex(a, 2)}h</td><td>${hex(sfr[a - 0x80], 2)}</td></tr>`;
    })
    .join("");
}

/** The bytes sent (a list of Uint8Array chunks) as the terminal shows
 *  them: printable ASCII as it is, LF (and CR LF) a new line, tab as tab,
 *  every other byte as \xHH (a CR alone \r). At most the last `keep`
 *  bytes are shown. */
export function terminalText(chunks, keep = 1 << 16) {
  const parts = [];
  for (let i = chunks.length - 1, n = 0; i >= 0 && n < keep; i--) parts.unshift(chunks[i]), (n += chunks[i].length);
  const bytes = new Uint8Array(parts.reduce((n, c) => n + c.length, 0));
  parts.reduce((at, c) => (bytes.set(c, at), at + c.length), 0);
  const shown = bytes.subarray(Math.max(0, bytes.length - keep));
  let out = "";
  shown.forEach((b, i) => {
    if (b >= 0x20 && b < 0x7f) out += String.fromCharCode(b);
    else if (b === 10) out += "\n";
    else if (b === 9) out += "\t";
    else if (b === 13) out += shown[i + 1] === 10 ? "" : "\\r";
    else out += "\\x" + hex(b, 2);
  });
  return out;
}

/** Where the stack starts: one above the value the program's first
 *  MOV SP,#n sets (among the record's statements), 08h without one. */
export function stackBase(statements) {
  for (const s of statements) if (s.bytes?.length === 3 && s.bytes[0] === 0x75 && s.bytes[1] === 0x81) return (s.bytes[2] + 1) & 0xff;
  return 0x08;
}
