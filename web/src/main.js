// The playground page: the source files in tabs of one editor, assembled as
// you type by window.tarnel (the worker), and the run shown beside them:
// the listing, the console text, a hex view of the image, the messages on
// their lines and tabs, the statement under the cursor, downloads, the
// program kept in the browser's storage and in the URL fragment, and the
// Run pane (runpane.js), the image on the simulator.
import { Compartment, EditorState, StateEffect, StateField, RangeSetBuilder } from "@codemirror/state";
import { Decoration, EditorView, keymap, placeholder } from "@codemirror/view";
import { indentUnit } from "@codemirror/language";
import { setDiagnostics, lintGutter } from "@codemirror/lint";
import { basicSetup } from "codemirror";
import examples from "tarnel:examples";
import { assistance, tableOf } from "./assist.js";
import { indentation, tabKeys } from "./editing.js";
import { a51, a51Highlight } from "./language.js";
import { createTarnel } from "./tarnel.js";
import { createRunPane, listingRunMarks, sourceRunMarks } from "./runpane.js";
import {
  bytesOfLatin1,
  describeStatement,
  mainNameProblem,
  hexOfRun,
  hexView,
  listingLines,
  packProgram,
  readProgram,
  textOfBytes,
} from "./program.js";

const tarnel = createTarnel();
window.tarnel = tarnel;
// The instruction table behind the editor's explanations, once the worker has it.
let instructionTable = null;
tarnel.instructions().then((list) => (instructionTable = tableOf(list)), () => {});

const $ = (id) => document.getElementById(id);

/** How many lines of the console, and how many messages, the page shows
 *  of a run: the rest is counted, and the whole console text downloads. */
const SHOWN_LINES = 200;

// ---------------------------------------------------------------------------
// The files: one editor state per tab, the first tab the main file.

const files = new Map();  // name -> EditorState
const latin1 = new Set();  // the files whose text is bytes, a character each
let active = null;
// The last run shown: { result, sources, main, fileOf (record file -> tab
// name), byLine ("name:line" -> statements), owner (listing line -> statement),
// marks (tab name -> "error" | "warning") }.
let last = null;
let runPane = null;  // the Run pane (runpane.js), made beside the listing

// The editors' colours follow the page's (style.css), light or dark.
const theme = EditorView.theme({
  "&": { color: "var(--fg)", backgroundColor: "var(--panel)" },
  ".cm-gutters": { backgroundColor: "var(--panel)", color: "var(--muted)", borderRight: "1px solid var(--line)" },
  ".cm-activeLine, .cm-activeLineGutter": { backgroundColor: "var(--active-line)" },
  ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--fg)" },
  "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection":
    { backgroundColor: "var(--selection)" },
  ".cm-tooltip": { backgroundColor: "var(--panel)", color: "var(--fg)", border: "1px solid var(--line)" },
  ".cm-panels": { backgroundColor: "var(--bg)", color: "var(--fg)" },
  ".cm-placeholder": { color: "var(--muted)" },
});

const sourceExtensions = [
  keymap.of(tabKeys),
  basicSetup,
  theme,
  indentUnit.of(" ".repeat(8)),
  indentation,
  a51,
  a51Highlight,
  lintGutter(),
  sourceRunMarks,
  assistance({
    lastRun: () => last,
    activeFile: () => active,
    goTo: (name, line) => goTo(name, line),
    table: () => instructionTable,
    showSignature: (s) => showSignature(s),
  }),
  EditorView.contentAttributes.of({ "aria-label": "Source" }),
  EditorView.updateListener.of((update) => {
    if (update.docChanged) {
      edited();
      runPane?.edited();
      scheduleRun();
    }
    if (update.selectionSet || update.docChanged) showCursor();
  }),
];

const editor = new EditorView({ parent: $("editor") });

function newState(text) {
  return EditorState.create({ doc: text, extensions: sourceExtensions });
}

function fileNames() {
  return [...files.keys()];
}

function textOf(name) {
  return (name === active ? editor.state : files.get(name)).doc.toString();
}

/** The files as the assembler is given them: Latin-1 files as bytes. */
function texts() {
  const out = {};
  for (const name of fileNames()) out[name] = latin1.has(name) ? bytesOfLatin1(textOf(name)) : textOf(name);
  return out;
}

function program() {
  return { files: fileNames().map((n) => (latin1.has(n) ? [n, textOf(n), "latin1"] : [n, textOf(n)])), active };
}

function setProgram(list, shown) {
  files.clear();
  latin1.clear();
  for (const [name, text, kind] of list) {
    files.set(name, newState(text));
    if (kind === "latin1") latin1.add(name);
  }
  active = null;
  select(files.has(shown) ? shown : list[0][0]);
  scheduleRun(0);
}

function select(name) {
  if (active && files.has(active)) files.set(active, editor.state);
  active = name;
  editor.setState(files.get(name));
  renderTabs();
  markMessages();
  showCursor();
  scheduleSave();
}

// ---------------------------------------------------------------------------
// The file tabs: arrow keys move between them, F2 renames, Delete closes.

let tabsShown = "";  // what the tabs show now: not made again for the same
function renderTabs() {
  const tabs = $("tabs");
  const shown = JSON.stringify([fileNames(), active, [...latin1], [...(last?.marks ?? [])]]);
  if (shown === tabsShown) return;
  tabsShown = shown;
  const focused = document.activeElement?.closest?.("#tabs .tab")?.dataset.file;
  tabs.replaceChildren();
  fileNames().forEach((name, i) => {
    const tab = document.createElement("button");
    const mark = last?.marks.get(name);
    tab.className = "tab" + (name === active ? " active" : "") + (mark ? " has-" + mark : "");
    tab.setAttribute("role", "tab");
    tab.setAttribute("aria-selected", String(name === active));
    tab.setAttribute("aria-controls", "editor");
    tab.setAttribute("aria-keyshortcuts", i > 0 ? "F2 Delete" : "F2");
    tab.tabIndex = name === active ? 0 : -1;
    tab.dataset.file = name;
    tab.textContent = name;
    if (latin1.has(name)) tab.append(badge("latin-1", "kept as its bytes: a Latin-1 file"));
    if (mark) tab.append(badge(mark === "error" ? "●" : "▲", mark === "error" ? "has errors" : "has warnings", "mark " + mark));
    tab.title =
      (i === 0 ? "the main file" : "an included file") + " (double-click or F2 to rename" + (i > 0 ? ", Delete to close)" : ")");
    tab.onclick = () => name !== active && select(name);
    tab.ondblclick = () => renameFile(name);
    tab.onkeydown = (e) => tabKey(e, name, i);
    if (i > 0) {
      const close = document.createElement("span");
      close.className = "close";
      close.textContent = "×";
      close.title = "close " + name;
      close.setAttribute("aria-hidden", "true");
      close.onclick = (e) => {
        e.stopPropagation();
        closeFile(name);
      };
      tab.append(close);
    }
    tabs.append(tab);
  });
  const add = document.createElement("button");
  add.className = "tab add";
  add.textContent = "+";
  add.title = "a new file, for .include";
  add.setAttribute("aria-label", "New file, for .include");
  add.onclick = addFile;
  tabs.append(add);
  if (focused && files.has(focused)) tabs.querySelector(`.tab[data-file="${CSS.escape(focused)}"]`)?.focus();
}

function badge(text, label, className = "badge") {
  const b = document.createElement("span");
  b.className = className;
  b.textContent = text;
  b.setAttribute("aria-label", label);
  b.title = label;
  return b;
}

function tabKey(event, name, i) {
  const names = fileNames();
  const to = { ArrowRight: i + 1, ArrowLeft: i - 1, Home: 0, End: names.length - 1 }[event.key];
  if (to !== undefined) {
    event.preventDefault();
    const next = names[(to + names.length) % names.length];
    select(next);
    $("tabs").querySelector(`.tab[data-file="${CSS.escape(next)}"]`)?.focus();
  } else if (event.key === "F2") {
    event.preventDefault();
    renameFile(name);
  } else if (event.key === "Delete" && i > 0) {
    event.preventDefault();
    closeFile(name);
  }
}

function askName(question, value) {
  const name = (window.prompt(question, value) || "").trim();
  if (!name) return null;
  if (files.has(name)) {
    window.alert(`There is a file ${name} already.`);
    return null;
  }
  return name;
}

function addFile() {
  const name = askName("Name of the new file (as .include names it):", "new.inc");
  if (!name) return;
  files.set(name, newState(""));
  select(name);
  scheduleRun();
}

function renameFile(name) {
  const to = askName(`Rename ${name} to:`, name);
  if (!to) return;
  if (name === fileNames()[0] && mainNameProblem(to)) {
    window.alert(mainNameProblem(to));
    return;
  }
  if (name === active) files.set(name, editor.state);
  const list = fileNames().map((n) => [n === name ? to : n, files.get(n)]);
  files.clear();
  for (const [n, s] of list) files.set(n, s);
  if (latin1.delete(name)) latin1.add(to);
  if (active === name) active = to;
  renderTabs();
  edited();
  scheduleRun();
}

function closeFile(name) {
  if (!window.confirm(`Close ${name}? Its text is lost.`)) return;
  if (name === active) select(fileNames()[0]);
  files.delete(name);
  latin1.delete(name);
  renderTabs();
  edited();
  scheduleRun();
}

// ---------------------------------------------------------------------------
// Files dropped on the page: each in a tab of its name, read as the
// command line reads it (bytes that are not UTF-8 stay bytes, as Latin-1).

async function dropFiles(list) {
  for (const file of list) {
    const { text, latin1: isLatin1 } = textOfBytes(new Uint8Array(await file.arrayBuffer()));
    if (files.has(file.name) && !window.confirm(`Replace the text of ${file.name} with the file dropped?`)) continue;
    if (active === file.name) active = null;
    files.set(file.name, newState(text));
    if (isLatin1) latin1.add(file.name);
    else latin1.delete(file.name);
    select(file.name);
  }
  edited();
  scheduleRun();
}

document.addEventListener("dragover", (e) => {
  if (e.dataTransfer?.types.includes("Files")) e.preventDefault();
});
document.addEventListener(
  "drop",
  (e) => {
    if (!e.dataTransfer?.files.length) return;
    e.preventDefault();
    e.stopPropagation();
    dropFiles([...e.dataTransfer.files]);
  },
  true,
);

// ---------------------------------------------------------------------------
// Assembly as you type: one run at a time, the newest text next.

let timer = null;
let namedProblem = null;
let running = false;
let again = false;

function scheduleRun(delay = 150) {
  clearTimeout(timer);
  timer = setTimeout(run, delay);
}

async function run() {
  if (running) {
    again = true;
    return;
  }
  running = true;
  const sources = texts();
  const main = fileNames()[0];
  // A main file of a name the command line would not read (from a link):
  // the page says why, once for each name.
  const problem = mainNameProblem(main);
  if (problem && problem !== namedProblem) notice(problem);
  namedProblem = problem;
  try {
    const result = await tarnel.assemble(sources, main, { listing: true, check: true, limit: SHOWN_LINES });
    show(result, sources, main);
  } catch (error) {
    setSummary("the assembler failed: " + error.message, "failed");
    last = null;
    setDownloads(null, "the assembler failed");
  } finally {
    running = false;
    if (again) {
      again = false;
      run();
    }
  }
  scheduleSave();
}

// ---------------------------------------------------------------------------
// A run shown.

const listingNote = new Compartment();  // what an empty listing says
const listingView = readOnlyView($("listing"), "Listing", [listingMarks(), listingClicks(), listingNote.of([]), listingRunMarks]);
const hexViewPane = readOnlyView($("hex"), "Image in hexadecimal", [placeholder("No image.")]);
runPane = createRunPane({ $, editor, files, active: () => active, select, last: () => last, listing: listingView });

function readOnlyView(parent, label, extensions) {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: "",
      extensions: [
        theme,
        EditorState.readOnly.of(true),
        // Reachable from the keyboard (arrows move, Enter follows a listing
        // line), without a phone's keyboard coming up.
        EditorView.contentAttributes.of({ "aria-label": label, tabindex: "0", "aria-readonly": "true", inputmode: "none" }),
        ...extensions,
      ],
    }),
  });
}

function setText(view, text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

function setSummary(text, kind) {
  $("summary").textContent = text;
  $("summary").className = "summary " + kind;
}

/** The one line that sums up a run: its error count and last code
 *  location, or the message that stopped it. */
function summaryOf(result) {
  if (result.record.stopped) return result.record.stopped;
  const text = result.consoleLines > SHOWN_LINES ? result.consoleTail : result.console;
  const m = /^(\d+) errors$/m.exec(text);
  if (!m) return result.console.trim().split("\n")[0] || `status ${result.status}`;
  const code = /^last code location (0x[0-9A-F]+)$/m.exec(text);
  return `${m[1]} errors` + (code ? ` · last code location ${code[1]}` : "");
}

/** Why the run's outputs are not offered, or null: tarnel-image keeps no
 *  image of a run that failed or stopped. */
function failureOf(result) {
  if (result.record.stopped) return "the run stopped: " + result.record.stopped;
  if (result.status !== 0) return `the run failed (status ${result.status})`;
  if (result.record.pass !== 2) return "pass 2 did not run";
  return null;
}

function show(result, sources, main) {
  const record = result.record;
  const fileOf = record.files.map((f) => (f.path in sources ? f.path : f.name));
  const byLine = new Map();
  record.statements.forEach((s, i) => {
    const key = fileOf[s.file] + ":" + s.line;
    if (!byLine.has(key)) byLine.set(key, []);
    byLine.get(key).push(i);
  });
  const listing = result.listing ?? "";
  const owner = listing ? listingLines(listing, record) : [];
  const marks = new Map();
  const rank = { error: 2, warning: 1 };
  for (const [file, mark] of Object.entries(result.marks)) {
    for (const name of [fileOf[file], main]) {
      if (name === undefined) continue;
      const worst = name === main && fileOf[file] !== main && mark === "warning" ? null : mark;
      if (worst && (rank[worst] ?? 0) > (rank[marks.get(name)] ?? 0)) marks.set(name, worst);
    }
  }
  last = { result, sources, main, fileOf, byLine, owner, marks };
  document.body.dataset.runs = String(Number(document.body.dataset.runs ?? 0) + 1);
  if (document.body.dataset.runs === "1") performance.mark("tarnel: first result");

  setSummary(summaryOf(result), result.status === 0 && !record.stopped ? "ok" : "failed");
  showConsole(result);
  setText(listingView, listingShown(listing));
  const note = record.stopped
    ? `No listing: the run stopped in pass ${record.pass}: ${record.stopped}`
    : record.pass === 2
      ? "No statement to list."
      : "No listing: pass 2 runs only when pass 1 finds no error.";
  listingView.dispatch({ effects: listingNote.reconfigure(placeholder(note)) });
  setText(hexViewPane, result.image ? hexView(result.image) : "");
  setDownloads(result, failureOf(result));
  renderTabs();
  markMessages();
  showCursor();
  runPane?.shown();
}

function setDownloads(result, failure) {
  const titles = {
    "download-bin": "the code image, as tarnel writes it",
    "download-lst": "the listing",
    "download-hex": "Intel HEX of the code ranges, as tarnel-image --hex writes it",
  };
  for (const [id, title] of Object.entries(titles)) {
    const missing = !result || (id === "download-lst" ? result.listing === null : !result.image);
    $(id).disabled = Boolean(failure) || missing;
    $(id).title = failure ? `${title}: not offered, ${failure}` : title;
  }
  $("download-note").textContent = failure && result ? `No downloads: ${failure}.` : "";
}

// The console: the banner folded away unless asked for, the first
// SHOWN_LINES lines, and a count of the rest with a download of all of it.
const BANNER = /^( \+-+\+\n( \|.*\|\n)+ \+-+\+\n(   Last modifications.*\n)?)/;

function showConsole(result) {
  const pre = $("console");
  const text = result.console;
  const banner = BANNER.exec(text)?.[1] ?? "";
  const span = document.createElement("span");
  span.className = "banner";
  span.textContent = banner;
  pre.replaceChildren(span, text.slice(banner.length));
  const more = result.consoleLines - SHOWN_LINES;
  $("console-more").hidden = more <= 0;
  $("console-more-text").textContent = more > 0 ? `… ${more} more lines` : "";
  const messages = result.findingsTotal - result.findings.length;
  $("messages-more").hidden = messages <= 0;
  $("messages-more").textContent = messages > 0 ? `… ${messages} more messages are not marked on the lines` : "";
}

$("banner-toggle").onclick = () => {
  const shown = document.body.classList.toggle("show-banner");
  $("banner-toggle").setAttribute("aria-expanded", String(shown));
  $("banner-toggle").textContent = shown ? "Hide the banner" : "Show the banner";
};

$("download-console").onclick = () => last && download(baseName() + ".txt", last.result.consoleBytes, "text/plain");

/** The messages of the last run on the lines of the file shown: the
 *  assembler's errors, and the checker's warnings. */
function markMessages() {
  if (!last || !active) return;
  const doc = editor.state.doc;
  const marks = [];
  const at = (line) => doc.line(Math.min(Math.max(line, 1), doc.lines));
  for (const f of last.result.findings) {
    if (last.fileOf[f.file] !== active) continue;
    const line = at(f.line);
    const from = Math.min(line.from + Math.max(f.column - 1, 0), line.to);
    const source = f.severity === "error" ? "tarnel" : "tarnel-lint";
    marks.push({ from, to: Math.max(line.to, from), severity: f.severity, message: f.message, source });
  }
  editor.dispatch(setDiagnostics(editor.state, marks));
}

// ---------------------------------------------------------------------------
// The statement under the cursor, and the listing's lines of it.

const markListing = StateEffect.define();

function listingMarks() {
  const line = Decoration.line({ class: "cm-current-statement" });
  return StateField.define({
    create: () => Decoration.none,
    update(marks, tr) {
      for (const e of tr.effects) {
        if (e.is(markListing)) {
          const b = new RangeSetBuilder();
          for (const k of e.value) if (k < tr.state.doc.lines) b.add(tr.state.doc.line(k + 1).from, tr.state.doc.line(k + 1).from, line);
          return b.finish();
        }
      }
      return tr.docChanged ? Decoration.none : marks.map(tr.changes);
    },
    provide: (f) => EditorView.decorations.from(f),
  });
}

function showCursor() {
  const info = $("cursor-info");
  if (!active) return;
  const line = editor.state.doc.lineAt(editor.state.selection.main.head).number;
  const found = last?.byLine.get(active + ":" + line) ?? [];
  const statements = found.map((i) => last.result.record.statements[i]);
  info.textContent = `${active} line ${line}` + (statements.length ? " — " + statements.map(describeStatement).join("  ") : "");
  if (!last) return;
  const lines = [];
  for (const i of found) last.owner.forEach((s, k) => s === i && lines.push(k));
  listingView.dispatch({ effects: markListing.of(lines) });
  if (lines.length) {
    const pos = listingView.state.doc.line(lines[0] + 1).from;
    listingView.dispatch({ effects: EditorView.scrollIntoView(pos, { y: "nearest" }) });
  }
}

/** A click on a listing line, or Enter on the line of the listing's
 *  cursor, goes to the line of its statement. */
function listingClicks() {
  const follow = (view, pos) => {
    if (!last || pos === null) return false;
    const k = view.state.doc.lineAt(pos).number - 1;
    const i = last.owner[k];
    if (i === undefined || i < 0) return false;
    const s = last.result.record.statements[i];
    goTo(last.fileOf[s.file], s.line);
    return true;
  };
  return [
    EditorView.domEventHandlers({
      click: (event, view) => follow(view, view.posAtCoords({ x: event.clientX, y: event.clientY })),
    }),
    keymap.of([{ key: "Enter", run: (view) => follow(view, view.state.selection.main.head) }]),
  ];
}

function goTo(name, lineNumber) {
  if (!files.has(name)) return;
  if (name !== active) select(name);
  const doc = editor.state.doc;
  const line = doc.line(Math.min(Math.max(lineNumber, 1), doc.lines));
  editor.dispatch({ selection: { anchor: line.from }, effects: EditorView.scrollIntoView(line.from, { y: "center" }) });
  editor.focus();
}

/** The forms of the instruction being typed, under the editor: its
 *  operands, the one being typed in bold, its size, cycles and meaning. */
function showSignature(s) {
  const box = $("signature");
  box.hidden = !s;
  if (!s) return;
  box.replaceChildren();
  for (const f of s.forms) {
    const row = document.createElement("div");
    row.append(f.mnemonic + " ");
    (f.operands ? f.operands.split(",") : []).forEach((operand, k) => {
      if (k) row.append(",");
      const part = document.createElement(k === s.operand ? "b" : "span");
      part.textContent = operand;
      row.append(part);
    });
    row.append(` — ${f.bytes} B, ${f.cycles} c: ${f.does}`);
    box.append(row);
  }
}

// ---------------------------------------------------------------------------
// Downloads, offered only for a run that went well, as tarnel-image does.

function baseName() {
  const main = fileNames()[0];
  const dot = main.indexOf(".");
  return dot < 0 ? main : main.slice(0, dot);
}

function download(name, data, type) {
  const url = URL.createObjectURL(new Blob([data], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

const ranWell = () => last && !failureOf(last.result);
$("download-bin").onclick = () => ranWell() && last.result.image && download(baseName() + ".bin", last.result.image, "application/octet-stream");
$("download-lst").onclick = () => ranWell() && last.result.listing !== null && download(baseName() + ".lst", last.result.listing, "text/plain");
$("download-hex").onclick = () => {
  if (!ranWell() || !last.result.image) return;
  const r = last.result;
  download(baseName() + ".hex", hexOfRun(r.image, r.listing, r.listOverflow), "text/plain");
};

// ---------------------------------------------------------------------------
// The output panes: tabs, arrow keys between them.

const paneButtons = [...document.querySelectorAll("[data-pane]")];
function showPane(button) {
  for (const b of paneButtons) {
    const on = b === button;
    b.classList.toggle("active", on);
    b.setAttribute("aria-selected", String(on));
    b.tabIndex = on ? 0 : -1;
    $(b.dataset.pane).hidden = !on;
  }
  listingView.requestMeasure();
  hexViewPane.requestMeasure();
}
paneButtons.forEach((button, i) => {
  button.onclick = () => showPane(button);
  button.onkeydown = (e) => {
    const to = { ArrowRight: i + 1, ArrowLeft: i - 1 }[e.key];
    if (to === undefined) return;
    e.preventDefault();
    const next = paneButtons[(to + paneButtons.length) % paneButtons.length];
    showPane(next);
    next.focus();
  };
});

// A phone's views: the source, the listing and the console, one at a time.
const viewButtons = [...document.querySelectorAll("[data-view]")].filter((b) => b.tagName === "BUTTON");
function showView(button) {
  for (const b of viewButtons) {
    const on = b === button;
    b.classList.toggle("active", on);
    b.setAttribute("aria-selected", String(on));
    b.tabIndex = on ? 0 : -1;
  }
  document.querySelector("main.panes").dataset.view = button.dataset.view;
  editor.requestMeasure();
  listingView.requestMeasure();
}
viewButtons.forEach((button, i) => {
  button.onclick = () => showView(button);
  button.onkeydown = (e) => {
    const to = { ArrowRight: i + 1, ArrowLeft: i - 1 }[e.key];
    if (to === undefined) return;
    e.preventDefault();
    const next = viewButtons[(to + viewButtons.length) % viewButtons.length];
    showView(next);
    next.focus();
  };
});

// The listing without its byte columns (a narrow screen): the address and
// the source text of each line, the lines as many as before.
$("hide-bytes").onchange = () => last && setText(listingView, listingShown(last.result.listing ?? ""));
function listingShown(listing) {
  if (!$("hide-bytes").checked) return listing;
  return listing.replace(/^(.{4}).{36}(.*)$/gm, (line, address, text) => (address.trim() ? address + " " : "     ") + text);
}

// ---------------------------------------------------------------------------
// The program kept: in the browser's storage (restored on the plain
// address) and in the URL fragment. An example or "New" puts the program
// in a new history entry, so that Back brings the one before back; a link
// that cannot be read is said so, and the address is left as it is until
// the program is changed.

const STORAGE_KEY = "tarnel.program";
let keepAddress = false;  // the address holds a link that could not be read

function notice(text) {
  $("notice").textContent = text;
  $("notice").hidden = !text;
}

function edited() {
  keepAddress = false;
  scheduleSave();
}

// Packing a large program takes a while: it waits for a pause in typing.
let saveTimer = null;
function scheduleSave() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(saveProgram, 400);
}

function saveProgram() {
  clearTimeout(saveTimer);
  if (!active) return;
  if (files.has(active)) files.set(active, editor.state);
  const fragment = packProgram(program());
  try {
    localStorage.setItem(STORAGE_KEY, fragment);
  } catch {
    // No storage (a private window, or full): the address still holds it.
  }
  if (!keepAddress && location.hash !== "#" + fragment) history.replaceState(null, "", "#" + fragment);
}

/** Replaces the program with another in a new history entry. */
function openProgram(list, shown, said) {
  saveProgram();
  setProgram(list, shown);
  keepAddress = false;
  history.pushState(null, "", "#" + packProgram(program()));
  notice(said);
}

const menu = $("examples");
const mains = Object.keys(examples).filter((n) => n.endsWith(".a51"));
menu.append(new Option("Examples…", ""));
for (const name of mains) {
  const what = /^;\s*\S+:\s*(.*?)\.?\s*$/m.exec(examples[name].split("\n")[0])?.[1];
  menu.append(new Option(what ? `${name}: ${what}` : name, name));
}

function exampleFiles(name) {
  const list = [[name, examples[name]]];
  for (const other of Object.keys(examples))
    if (!other.endsWith(".a51") && examples[name].includes(`"${other}"`)) list.push([other, examples[other]]);
  return list;
}

menu.onchange = () => {
  if (menu.value) openProgram(exampleFiles(menu.value), menu.value, `The example ${menu.value} is open; Back brings your files back.`);
  menu.value = "";
};

$("new").onclick = () => openProgram([["main.a51", ""]], "main.a51", "A new program; Back brings your files back.");

$("share").onclick = async () => {
  keepAddress = false;
  saveProgram();
  const field = $("share-link");
  field.value = location.href;
  field.hidden = false;
  field.select();
  try {
    await navigator.clipboard.writeText(location.href);
    $("share").textContent = "Link copied";
  } catch {
    $("share").textContent = "Copy the link";
  }
  setTimeout(() => ($("share").textContent = "Share"), 2000);
};

/** The program of the address, else of the storage, else the clock. */
function openFromAddress() {
  const linked = readProgram(location.hash);
  if (linked?.program) {
    notice("");
    setProgram(linked.program.files, linked.program.active);
    return;
  }
  if (linked?.error) {
    keepAddress = true;
    notice(`${linked.error[0].toUpperCase()}${linked.error.slice(1)}. The address is left as it was; your last program is shown.`);
  }
  const stored = readProgram(storedFragment())?.program;
  if (stored) setProgram(stored.files, stored.active);
  else setProgram(exampleFiles(mains.includes("clock.a51") ? "clock.a51" : mains[0]), "clock.a51");
}

function storedFragment() {
  try {
    return localStorage.getItem(STORAGE_KEY) ?? "";
  } catch {
    return "";
  }
}

/** The page opened: a link's program, with the program kept in the
 *  storage one step back in the history when it is another. */
function start() {
  const link = location.hash;
  const stored = storedFragment();
  const other = readProgram(link)?.program && readProgram(stored)?.program && stored !== link.slice(1);
  if (other) {
    history.replaceState(null, "", "#" + stored);
    history.pushState(null, "", link);
  }
  openFromAddress();
  if (other) notice("The link's program is open; Back brings back the program you had.");
}

window.addEventListener("popstate", () => {
  notice("");
  openFromAddress();
});

// ---------------------------------------------------------------------------
// The theme: the system's, or light or dark as chosen (kept in storage).

const THEME_KEY = "tarnel.theme";
function applyTheme(choice) {
  document.documentElement.dataset.theme = choice;
  $("theme").value = choice;
}
$("theme").onchange = () => {
  applyTheme($("theme").value);
  try {
    localStorage.setItem(THEME_KEY, $("theme").value);
  } catch {
    // kept for this page only
  }
};
try {
  applyTheme(localStorage.getItem(THEME_KEY) ?? "system");
} catch {
  applyTheme("system");
}

// ---------------------------------------------------------------------------
// Offline: a service worker keeps the page's files once it has loaded.

$("version").textContent = "version " + __TARNEL_VERSION__;
if ("serviceWorker" in navigator && location.protocol !== "file:") {
  navigator.serviceWorker.register("sw.js").catch(() => {});
}

start();
