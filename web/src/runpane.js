// The Run pane: the last good image run on the simulator's worker
// (sim-worker.js) with Run, Pause, Step, Step over, Step out and Reset,
// breakpoints from the editor's gutter mapped to addresses through the
// record's statements, and at each stop the statement at PC marked in the
// source and the listing, the registers, internal RAM, the SFRs, external
// RAM, the cycles and their time; the serial port as a terminal, P1 as LEDs.
import { RangeSet, RangeSetBuilder, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, GutterMarker, gutter } from "@codemirror/view";
import { registerView, sfrRows, terminalText, stackBase } from "./runview.js";

// ---------------------------------------------------------------------------
// What each source editor holds for the pane: its breakpoints (kept on
// their lines through edits) and the line of PC.

const toggleBreak = StateEffect.define({ map: (v, mapping) => ({ pos: mapping.mapPos(v.pos), on: v.on }) });
const clearBreaks = StateEffect.define();
const setPcLine = StateEffect.define();  // a position, or null

const breakMarker = new (class extends GutterMarker {
  toDOM() {
    const dot = document.createElement("span");
    dot.className = "cm-breakpoint";
    dot.textContent = "●";
    return dot;
  }
})();

const breakField = StateField.define({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects) {
      if (e.is(clearBreaks)) set = RangeSet.empty;
      if (e.is(toggleBreak))
        set = e.value.on ? set.update({ add: [breakMarker.range(e.value.pos)] }) : set.update({ filter: (from) => from !== e.value.pos });
    }
    return set;
  },
});

const pcDecoration = Decoration.line({ class: "cm-pc-line" });
const pcField = StateField.define({
  create: () => Decoration.none,
  update(marks, tr) {
    for (const e of tr.effects)
      if (e.is(setPcLine)) return e.value === null ? Decoration.none : Decoration.set([pcDecoration.range(e.value)]);
    return tr.docChanged ? Decoration.none : marks;
  },
  provide: (f) => EditorView.decorations.from(f),
});

let hooks = null;  // the pane, once made: the gutter's clicks go to it

/** The source editors' part: the breakpoint gutter and the PC's line. */
export const sourceRunMarks = [
  breakField,
  pcField,
  gutter({
    class: "cm-breakpoint-gutter",
    markers: (view) => view.state.field(breakField),
    initialSpacer: () => breakMarker,
    domEventHandlers: {
      mousedown(view, line) {
        hooks?.toggle(view, view.state.doc.lineAt(line.from).number);
        return true;
      },
    },
  }),
];

const setListingPc = StateEffect.define();  // listing line numbers (0-based)
/** The listing's part: the lines of the statement at PC. */
export const listingRunMarks = StateField.define({
  create: () => Decoration.none,
  update(marks, tr) {
    for (const e of tr.effects)
      if (e.is(setListingPc)) {
        const b = new RangeSetBuilder();
        for (const k of e.value) if (k < tr.state.doc.lines) b.add(tr.state.doc.line(k + 1).from, tr.state.doc.line(k + 1).from, pcDecoration);
        return b.finish();
      }
    return tr.docChanged ? Decoration.none : marks;
  },
  provide: (f) => EditorView.decorations.from(f),
});

// The buttons, their keys and what they do.
const CONTROLS = [
  ["run", "Run", "F5", "run from here (from reset with a new image) until a breakpoint, a halt or Pause"],
  ["pause", "Pause", "F6", "stop the run where it is"],
  ["step", "Step", "F11", "one instruction"],
  ["over", "Step over", "F10", "one instruction; a call runs to its return"],
  ["out", "Step out", "Shift+F11", "run until the RET of the current call"],
  ["reset", "Reset", "Ctrl+Shift+F5", "back to reset, with the newest image"],
];

/** The pane over the page's parts: `$` finds an element, `editor` is the
 *  source editor, `files` the map of tab names to editor states, `active()`
 *  the tab shown, `select(name)` shows one, `last()` the run shown (as
 *  main.js keeps it), `listing` the listing's view. */
export function createRunPane({ $, editor, files, active, select, last, listing }) {
  const worker = new Worker("sim-worker.js");
  let loaded = null;      // the run (main.js's `last`) whose image the machine holds
  let running = false;
  let previous = null;    // the state at the stop before, for the changes
  let current = null;     // the state at the last stop
  let serialBytes = [];   // every byte sent since reset
  let clockHz = 11059200;
  let awaiting = false;   // a run or step was asked for and has not stopped
  let note = null;        // what the next stop says instead of its reason
  let editedRun = null;   // the run shown when the text was last edited, until the next
  let pending = null;     // the control that waits for the new image

  // The controls, with their keys in the titles.
  const bar = $("run-controls");
  const buttons = {};
  for (const [id, label, key, what] of CONTROLS) {
    const b = document.createElement("button");
    b.id = "run-" + id;
    b.textContent = label;
    b.title = `${what} (${key})`;
    b.setAttribute("aria-keyshortcuts", key.replace("Ctrl", "Control"));
    b.onclick = () => act(id);
    bar.append(b);
    buttons[id] = b;
  }
  document.addEventListener("keydown", (e) => {
    const key = (e.ctrlKey ? "Ctrl+" : "") + (e.shiftKey ? "Shift+" : "") + e.key;
    const row = CONTROLS.find((c) => c[2] === key);
    if (!row) return;
    e.preventDefault();
    act(row[0]);
  });
  // The machine's panes: folded away until the program is run or stepped.
  const showMachine = (on) => {
    $("run-panes").hidden = !on;
    $("run-toggle").setAttribute("aria-expanded", String(on));
    $("run-toggle").textContent = on ? "Hide the machine" : "Show the machine";
  };
  $("run-toggle").onclick = () => showMachine($("run-panes").hidden);
  $("run-clock").onchange = () => {
    const mhz = Number($("run-clock").value);
    if (mhz > 0) clockHz = Math.round(mhz * 1e6);
    if (current) showCounts(current);
  };
  $("run-xram-at").onchange = () => current && showXram(current);
  $("run-chip").onchange = () => load();

  // The terminal: typed keys go to the receiver.
  const terminal = $("run-terminal");
  terminal.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const named = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27 }[e.key];
    const code = named ?? (e.key.length === 1 ? e.key.charCodeAt(0) : null);
    if (code === null || code > 255) return;
    e.preventDefault();
    worker.postMessage({ receive: new Uint8Array([code]) });
  });

  function say(text) {
    $("run-status").textContent = text;
  }

  function setRunning(on) {
    running = on;
    document.body.dataset.simRunning = String(on);
    for (const id of ["run", "step", "over", "out"]) buttons[id].disabled = on;
    buttons.pause.disabled = !on;
  }

  /** The image of the run shown, or null when it has none to run. */
  function image() {
    const run = last();
    if (!run || !run.result.image || run.result.status !== 0 || run.result.record.stopped) return null;
    return run.result.image;
  }

  function load() {
    const run = last();
    const bytes = image();
    if (!bytes) {
      say("Nothing to run: the program does not assemble.");
      return false;
    }
    loaded = run;
    previous = current = null;
    serialBytes = [];
    showTerminal();
    worker.postMessage({ load: bytes, chip: Number($("run-chip").value), breaks: breakAddresses() });
    return true;
  }

  function act(id) {
    if (id === "pause") {
      if (running) worker.postMessage({ pause: true });
      return;
    }
    // After an edit, the new text's image first: the control waits for it.
    if (editedRun && last() === editedRun) {
      pending = id;
      say("Waiting for the new image…");
      return;
    }
    if (id === "reset") {
      awaiting = false;
      showMachine(true);
      load();
      return;
    }
    if (running) return;
    showMachine(true);
    // A new image: Run starts from reset with it; a step starts at reset.
    if (loaded !== last() || !current) {
      if (!load()) return;
      if (id !== "run") return;  // the first step shows the machine at reset
    }
    setRunning(true);
    awaiting = true;
    say(id === "run" ? "Running…" : "Stepping…");
    worker.postMessage({ go: id });
  }

  worker.onmessage = ({ data }) => {
    if (data.progress) {
      addSerial(data.progress.sent);
      showLeds(data.progress.p1);
      showCounts(data.progress);
    } else if (data.stopped) {
      // The reset of a load that a run follows leaves the run going.
      if (data.stopped.reason !== "reset" || !awaiting) setRunning(false), (awaiting = false);
      addSerial(data.stopped.sent);
      stoppedAt(data.stopped);
    }
  };

  function addSerial(bytes) {
    if (!bytes?.length) return;
    serialBytes.push(bytes);
    showTerminal();
  }

  function showTerminal() {
    terminal.textContent = terminalText(serialBytes);
    terminal.scrollTop = terminal.scrollHeight;
  }

  const REASONS = { reset: "At reset", break: "Stopped at a breakpoint", step: "Stepped", pause: "Paused", halt: "Halted (a jump to itself)", error: "Stopped: opcode A5h is not an instruction" };

  function stoppedAt(state) {
    previous = current;
    current = state;
    document.body.dataset.simStops = String(Number(document.body.dataset.simStops ?? 0) + 1);
    say(note ?? `${REASONS[state.reason] ?? state.reason} at ${hex(state.pc, 4)}h`);
    note = null;
    showRegisters(state);
    showIram(state);
    $("run-sfrs").innerHTML = sfrRows(state.sfr, previous?.sfr, Number($("run-chip").value));
    showXram(state);
    showCounts(state);
    showLeds(state.sfr[0x10]);
    markPc(state.pc);
  }

  function showRegisters(state) {
    $("run-registers").innerHTML = registerView(state, previous);
  }

  function showIram(state) {
    const size = Number($("run-chip").value) === 8051 ? 128 : 256;
    const psw = state.sfr[0x50];
    const bank = (psw >> 3) & 3;
    const sp = state.sfr[1];
    const base = stackBase(loaded?.result.record.statements ?? []);
    let html = '<tr><th></th>' + [...Array(16).keys()].map((c) => `<th>${c.toString(16).toUpperCase()}</th>`).join("") + "</tr>";
    for (let row = 0; row < size; row += 16) {
      html += `<tr><th>${hex(row, 2)}</th>`;
      for (let c = 0; c < 16; c++) {
        const a = row + c;
        const kinds = [];
        if (a >= bank * 8 && a < bank * 8 + 8) kinds.push("reg");
        if (sp >= base && a >= base && a <= sp) kinds.push("stack");
        if (a === sp) kinds.push("sp");
        if (previous && previous.iram[a] !== state.iram[a]) kinds.push("changed");
        html += `<td class="${kinds.join(" ")}" data-address="${a}">${hex(state.iram[a], 2)}</td>`;
      }
      html += "</tr>";
    }
    $("run-iram").innerHTML = html;
  }

  function showXram(state) {
    const at = parseInt($("run-xram-at").value, 16);
    const from = Number.isInteger(at) && at >= 0 && at <= 0xffff ? at & 0xfff0 : 0;
    const lines = [];
    for (let row = from; row < Math.min(from + 256, 65536); row += 16) {
      let line = `<span class="addr">${hex(row, 4)}</span>`;
      for (let c = 0; c < 16; c++) {
        const a = row + c;
        const changed = previous && previous.xram[a] !== state.xram[a];
        line += changed ? ` <span class="changed">${hex(state.xram[a], 2)}</span>` : " " + hex(state.xram[a], 2);
      }
      lines.push(line);
    }
    $("run-xram").innerHTML = lines.join("\n");
  }

  function showCounts(state) {
    const seconds = (state.cycles * 12) / clockHz;
    $("run-counts").textContent = `${state.cycles} cycles, ${state.steps} instructions · ${formatTime(seconds)} at ${(clockHz / 1e6).toFixed(4).replace(/\.?0+$/, "")} MHz`;
  }

  function showLeds(p1) {
    const leds = $("run-leds");
    if (leds.children.length !== 8)
      leds.replaceChildren(...[...Array(8).keys()].reverse().map((bit) => Object.assign(document.createElement("span"), { className: "led", title: `P1.${bit}` })));
    [...leds.children].forEach((led, i) => {
      const lit = ((p1 >> (7 - i)) & 1) === 0;
      led.classList.toggle("lit", lit);
      led.setAttribute("aria-label", `P1.${7 - i} ${lit ? "lit (low)" : "dark (high)"}`);
    });
  }

  // -------------------------------------------------------------------------
  // The source and the listing at PC.

  function statementAt(pc) {
    const run = loaded;
    if (!run) return -1;
    return run.result.record.statements.findIndex((s) => s.size > 0 && s.address === pc);
  }

  function markPc(pc) {
    clearPc();
    const run = loaded;
    const i = statementAt(pc);
    if (i < 0 || run !== last()) return;
    const s = run.result.record.statements[i];
    const name = run.fileOf[s.file];
    if (!files.has(name)) return;
    if (name !== active()) select(name);
    const line = editor.state.doc.line(Math.min(s.line, editor.state.doc.lines));
    editor.dispatch({ effects: [setPcLine.of(line.from), EditorView.scrollIntoView(line.from, { y: "nearest" })] });
    const lines = [];
    run.owner.forEach((o, k) => o === i && lines.push(k));
    listing.dispatch({ effects: setListingPc.of(lines) });
    if (lines.length) listing.dispatch({ effects: EditorView.scrollIntoView(listing.state.doc.line(lines[0] + 1).from, { y: "nearest" }) });
  }

  function clearPc() {
    for (const name of files.keys()) {
      if (name === active()) editor.dispatch({ effects: setPcLine.of(null) });
      else files.set(name, files.get(name).update({ effects: setPcLine.of(null) }).state);
    }
    listing.dispatch({ effects: setListingPc.of([]) });
  }

  // -------------------------------------------------------------------------
  // Breakpoints: on lines that hold code, by the statements of the run shown.

  function codeAt(name, line) {
    const run = last();
    if (!run) return null;
    const found = (run.byLine.get(name + ":" + line) ?? []).map((i) => run.result.record.statements[i]).filter((s) => s.size > 0);
    return found.length ? found[0].address : null;
  }

  function breakLines(name) {
    const state = name === active() ? editor.state : files.get(name);
    const lines = [];
    const field = state.field(breakField, false);
    if (!field) return lines;
    for (let it = field.iter(); it.value; it.next()) lines.push(state.doc.lineAt(it.from).number);
    return lines;
  }

  function breakAddresses() {
    const out = new Set();
    for (const name of files.keys())
      for (const line of breakLines(name)) {
        const a = codeAt(name, line);
        if (a !== null) out.add(a);
      }
    return [...out];
  }

  hooks = {
    toggle(view, lineNumber) {
      const name = active();
      const line = view.state.doc.line(lineNumber);
      const on = !breakLines(name).includes(lineNumber);
      if (on && codeAt(name, lineNumber) === null) {
        say(`${name} line ${lineNumber} holds no code: no breakpoint there.`);
        return;
      }
      view.dispatch({ effects: toggleBreak.of({ pos: line.from, on }) });
      worker.postMessage({ breaks: breakAddresses() });
      say(`${on ? "Breakpoint set" : "Breakpoint removed"}: ${name} line ${lineNumber}` + (on ? ` (${hex(codeAt(name, lineNumber), 4)}h)` : ""));
    },
  };

  setRunning(false);
  return {
    /** The source changed: the machine's image is old, and a run under
     *  way stops and says why. */
    edited() {
      loaded = null;
      editedRun = last();
      if (!running) return;
      worker.postMessage({ pause: true });
      note = "The source changed, so the run stopped; Run starts again from reset with the new image.";
      say(note);
    },
    /** A new run is shown: while the machine holds its image, the
     *  breakpoints' addresses go to it. */
    shown() {
      editedRun = null;
      if (pending) {
        const id = pending;
        pending = null;
        act(id);
      } else if (loaded === last()) worker.postMessage({ breaks: breakAddresses() });
      // The first good image is loaded at once, so that the panes show the
      // machine at reset.
      else if (!current && !loaded && !running && image()) load();
    },
  };
}

const hex = (n, digits) => n.toString(16).toUpperCase().padStart(digits, "0");

function formatTime(seconds) {
  if (seconds < 1e-3) return `${(seconds * 1e6).toFixed(1)} µs`;
  if (seconds < 1) return `${(seconds * 1e3).toFixed(3)} ms`;
  return `${seconds.toFixed(6)} s`;
}
