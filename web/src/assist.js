// The source editor's explanations, from the last run and the instruction
// table (explain.js): hover, go to definition (F12, or Ctrl-click),
// completion, and the forms of the instruction being typed.
import { EditorView, hoverTooltip, keymap } from "@codemirror/view";
import { autocompletion } from "@codemirror/autocomplete";
import grammar from "tarnel:grammar";
import { reservedWords } from "./highlight.js";
import { completionsAt, definitionOf, formsByMnemonic, hoverText, signatureAt, statementWord, wordAt } from "./explain.js";

const reserved = reservedWords(grammar);

/** The table's lookups: forms by mnemonic, and each opcode's instruction. */
export function tableOf(instructions) {
  return { forms: formsByMnemonic(instructions), byOpcode: new Map(instructions.map((i) => [i.opcode, i])) };
}

function textBox(className, text) {
  const dom = document.createElement("div");
  dom.className = className;
  dom.textContent = text;
  return dom;
}

/** The extensions, given `lastRun()` (the page's last run shown, or
 *  null), `activeFile()`, `goTo(name, line)`, `table()` (tableOf the
 *  instruction table, or null while it loads) and `showSignature(s)`
 *  (signatureAt's answer, or null). */
export function assistance({ lastRun, activeFile, goTo, table, showSignature }) {
  const place = (run) => (file, line) => `${run.fileOf[file] ?? run.result.record.files[file]?.name} line ${line}`;

  function statementsOf(run, line) {
    if (!run) return [];
    return (run.byLine.get(activeFile() + ":" + line) ?? []).map((i) => run.result.record.statements[i]);
  }

  const hover = hoverTooltip((view, pos) => {
    const t = table();
    const line = view.state.doc.lineAt(pos);
    const w = wordAt(line.text, pos - line.from);
    if (!t || !w) return null;
    const run = lastRun();
    const text = hoverText({
      word: w.word,
      isStatementWord: statementWord(line.text)?.from === w.from,
      statements: statementsOf(run, line.number),
      record: run?.result.record ?? null,
      forms: t.forms,
      byOpcode: t.byOpcode,
      place: run ? place(run) : null,
    });
    if (!text) return null;
    return { pos: line.from + w.from, end: line.from + w.to, above: true, create: () => ({ dom: textBox("cm-tarnel-hover", text) }) };
  });

  function goToDefinition(view, pos) {
    const run = lastRun();
    const line = view.state.doc.lineAt(pos);
    const w = wordAt(line.text, pos - line.from);
    if (!run || !w) return false;
    const found = definitionOf(run.result.record, w.word);
    if (!found) return false;
    const d = found.label ?? found.equ;
    goTo(run.fileOf[d.file], d.line);
    return true;
  }

  const definition = [
    keymap.of([{ key: "F12", run: (view) => goToDefinition(view, view.state.selection.main.head) }]),
    EditorView.domEventHandlers({
      mousedown(event, view) {
        if (!(event.ctrlKey || event.metaKey)) return false;
        const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
        if (pos === null || !goToDefinition(view, pos)) return false;
        event.preventDefault();
        return true;
      },
    }),
  ];

  function complete(context) {
    const t = table();
    const w = context.matchBefore(/\.?[A-Za-z_?][A-Za-z0-9_?]*/);
    if (!t || (!w && !context.explicit)) return null;
    const from = w ? w.from : context.pos;
    const line = context.state.doc.lineAt(context.pos);
    const before = line.text.slice(0, from - line.from);
    if (/[;'"{]/.test(before)) return null;  // in a comment or a string, most likely
    const run = lastRun();
    const options = completionsAt(before, { forms: t.forms, record: run?.result.record ?? null, reserved });
    return { from, options, validFor: /^\.?[A-Za-z0-9_?]*$/ };
  }

  // The forms of the instruction being typed, shown beside the editor
  // (showSignature) rather than over the lines around the cursor.
  function signature(state) {
    const t = table();
    const range = state.selection.main;
    if (!t || !range.empty) return null;
    const line = state.doc.lineAt(range.head);
    return signatureAt(line.text.slice(0, range.head - line.from), t.forms);
  }
  const signatureShown = EditorView.updateListener.of((update) => {
    if (update.docChanged || update.selectionSet || update.focusChanged) showSignature(update.view.hasFocus ? signature(update.state) : null);
  });

  return [hover, definition, autocompletion({ override: [complete], selectOnOpen: false }), signatureShown];
}
