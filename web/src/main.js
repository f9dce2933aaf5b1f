// The playground page: the source files in tabs of one editor, assembled as
// you type by window.tarnel (the worker), and the run shown beside them:
// the listing, the console text, a hex view of the image, the messages on
// their lines, the statement under the cursor, downloads, and the program
// kept in the URL fragment.
import { Compartment, EditorState, StateEffect, StateField, RangeSetBuilder } from "@codemirror/state";
import { Decoration, EditorView, keymap, placeholder } from "@codemirror/view";
import { setDiagnostics, lintGutter } from "@codemirror/lint";
import { basicSetup } from "codemirror";
import { indentWithTab } from "@codemirror/commands";
import examples from "tarnel:examples";
import { a51, a51Highlight } from "./language.js";
import { createTarnel } from "./tarnel.js";
import {
  codeBlocks,
  describeStatement,
  hexView,
  intelHex,
  listingLines,
  packProgram,
  unpackProgram,
} from "./program.js";

const tarnel = createTarnel();
window.tarnel = tarnel;

const $ = (id) => document.getElementById(id);

// ---------------------------------------------------------------------------
// The files: one editor state per tab, the first tab the main file.

const files = new Map();  // name -> EditorState
let active = null;
// The last run shown: { result, sources, main, fileOf (record file -> tab
// name), byLine ("name:line" -> statements), owner (listing line -> statement) }.
let last = null;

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
  basicSetup,
  theme,
  keymap.of([indentWithTab]),
  a51,
  a51Highlight,
  lintGutter(),
  EditorView.updateListener.of((update) => {
    if (update.docChanged) scheduleRun();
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

function texts() {
  const out = {};
  for (const name of fileNames()) out[name] = (name === active ? editor.state : files.get(name)).doc.toString();
  return out;
}

function setProgram(list, shown) {
  files.clear();
  for (const [name, text] of list) files.set(name, newState(text));
  active = null;
  select(files.has(shown) ? shown : list[0][0]);
  renderTabs();
  scheduleRun(0);
}

function select(name) {
  if (active && files.has(active)) files.set(active, editor.state);
  active = name;
  editor.setState(files.get(name));
  renderTabs();
  markMessages();
  scheduleSave();
}

function renderTabs() {
  const tabs = $("tabs");
  tabs.replaceChildren();
  fileNames().forEach((name, i) => {
    const tab = document.createElement("button");
    tab.className = "tab" + (name === active ? " active" : "");
    tab.setAttribute("role", "tab");
    tab.setAttribute("aria-selected", String(name === active));
    tab.dataset.file = name;
    tab.textContent = name;
    tab.title = i === 0 ? "the main file (double-click to rename)" : "double-click to rename";
    tab.onclick = () => name !== active && select(name);
    tab.ondblclick = () => renameFile(name);
    if (i > 0) {
      const close = document.createElement("span");
      close.className = "close";
      close.textContent = "×";
      close.title = "close " + name;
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
  add.onclick = addFile;
  tabs.append(add);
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
  if (name === active) files.set(name, editor.state);
  const list = fileNames().map((n) => [n === name ? to : n, files.get(n)]);
  files.clear();
  for (const [n, s] of list) files.set(n, s);
  if (active === name) active = to;
  renderTabs();
  scheduleRun();
}

function closeFile(name) {
  if (!window.confirm(`Close ${name}? Its text is lost.`)) return;
  if (name === active) select(fileNames()[0]);
  files.delete(name);
  renderTabs();
  scheduleRun();
}

// ---------------------------------------------------------------------------
// Assembly as you type: one run at a time, the newest text next.

let timer = null;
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
  try {
    const result = await tarnel.assemble(sources, main, { listing: true, check: true });
    show(result, sources, main);
  } catch (error) {
    $("summary").textContent = "the assembler failed: " + error.message;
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
const listingView = readOnlyView($("listing"), [listingMarks(), listingClicks(), listingNote.of([])]);
const hexViewPane = readOnlyView($("hex"), [placeholder("No image.")]);

function readOnlyView(parent, extensions) {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: "",
      extensions: [theme, EditorState.readOnly.of(true), EditorView.editable.of(false), ...extensions],
    }),
  });
}

function setText(view, text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

function summaryOf(result) {
  const m = /^(\d+) errors$/m.exec(result.console);
  if (!m) return result.console.trim().split("\n")[0] || `status ${result.status}`;
  const code = /^last code location (0x[0-9A-F]+)$/m.exec(result.console);
  return `${m[1]} errors` + (code ? ` · last code location ${code[1]}` : "");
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
  last = { result, sources, main, fileOf, byLine, owner };

  $("summary").textContent = summaryOf(result);
  $("summary").className = "summary " + (result.status === 0 ? "ok" : "failed");
  $("console").textContent = result.console;
  setText(listingView, listing);
  const note =
    record.pass === 2 ? "No statement to list." : "No listing: pass 2 runs only when pass 1 finds no error.";
  listingView.dispatch({ effects: listingNote.reconfigure(placeholder(note)) });
  setText(hexViewPane, result.image ? hexView(result.image) : "");
  for (const id of ["download-bin", "download-hex"]) $(id).disabled = !result.image;
  $("download-lst").disabled = result.listing === null;
  markMessages();
  showCursor();
}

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
  if (!last || !active) return;
  const line = editor.state.doc.lineAt(editor.state.selection.main.head).number;
  const found = last.byLine.get(active + ":" + line) ?? [];
  const statements = found.map((i) => last.result.record.statements[i]);
  info.textContent = `${active} line ${line}` + (statements.length ? " — " + statements.map(describeStatement).join("  ") : "");
  const lines = [];
  for (const i of found) last.owner.forEach((s, k) => s === i && lines.push(k));
  listingView.dispatch({ effects: markListing.of(lines) });
  if (lines.length) {
    const pos = listingView.state.doc.line(lines[0] + 1).from;
    listingView.dispatch({ effects: EditorView.scrollIntoView(pos, { y: "nearest" }) });
  }
}

/** A click on a listing line goes to the line of its statement. */
function listingClicks() {
  return EditorView.domEventHandlers({
    click(event, view) {
      if (!last) return false;
      const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
      if (pos === null) return false;
      const k = view.state.doc.lineAt(pos).number - 1;
      const i = last.owner[k];
      if (i === undefined || i < 0) return false;
      const s = last.result.record.statements[i];
      goTo(last.fileOf[s.file], s.line);
      return true;
    },
  });
}

function goTo(name, lineNumber) {
  if (!files.has(name)) return;
  if (name !== active) select(name);
  const doc = editor.state.doc;
  const line = doc.line(Math.min(Math.max(lineNumber, 1), doc.lines));
  editor.dispatch({ selection: { anchor: line.from }, effects: EditorView.scrollIntoView(line.from, { y: "center" }) });
  editor.focus();
}

// ---------------------------------------------------------------------------
// Downloads.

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

function sourceLine(file, line) {
  const text = last.sources[last.fileOf[file]];
  return text === undefined ? undefined : text.split("\n")[line - 1];
}

$("download-bin").onclick = () => last?.result.image && download(baseName() + ".bin", last.result.image, "application/octet-stream");
$("download-lst").onclick = () => last?.result.listing !== null && download(baseName() + ".lst", last.result.listing, "text/plain");
$("download-hex").onclick = () => {
  if (!last?.result.image) return;
  download(baseName() + ".hex", intelHex(codeBlocks(last.result.record, sourceLine)), "text/plain");
};

// ---------------------------------------------------------------------------
// The output panes.

for (const button of document.querySelectorAll("[data-pane]")) {
  button.onclick = () => {
    for (const b of document.querySelectorAll("[data-pane]")) {
      const on = b === button;
      b.classList.toggle("active", on);
      b.setAttribute("aria-selected", String(on));
      $(b.dataset.pane).hidden = !on;
    }
    listingView.requestMeasure();
    hexViewPane.requestMeasure();
  };
}

// ---------------------------------------------------------------------------
// The program in the URL fragment, and the examples.

// Packing a large program takes a while: it waits for a pause in typing.
let saveTimer = null;
function scheduleSave() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(saveProgram, 400);
}

function saveProgram() {
  clearTimeout(saveTimer);
  if (active) files.set(active, editor.state);
  const fragment = packProgram({ files: fileNames().map((n) => [n, files.get(n).doc.toString()]), active });
  history.replaceState(null, "", "#" + fragment);
}

const menu = $("examples");
const mains = Object.keys(examples).filter((n) => n.endsWith(".a51"));
menu.append(new Option("Examples…", ""));
for (const name of mains) menu.append(new Option(name, name));

function loadExample(name) {
  const list = [[name, examples[name]]];
  for (const other of Object.keys(examples))
    if (!other.endsWith(".a51") && examples[name].includes(`"${other}"`)) list.push([other, examples[other]]);
  setProgram(list, name);
}

menu.onchange = () => {
  if (menu.value) loadExample(menu.value);
  menu.value = "";
};

$("share").onclick = async () => {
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

const shared = unpackProgram(location.hash);
if (shared) setProgram(shared.files, shared.active);
else loadExample(mains.includes("clock.a51") ? "clock.a51" : mains[0]);
