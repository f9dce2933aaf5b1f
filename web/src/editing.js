// How the source editor indents: a new line takes the column of the
// instruction above it, a line that reads as a label ("name:") or an EQU
// definition ("NAME EQU") goes to column 0 as soon as it does, and Tab
// moves to the next column stop. Plain functions of the lines' texts
// (tested in Node by test/program.test.mjs), and the editor's extensions.
import { EditorSelection } from "@codemirror/state";
import { indentService } from "@codemirror/language";
import { indentLess, indentMore } from "@codemirror/commands";

/** The columns that Tab moves to: every eighth. */
export const COLUMN_STOP = 8;

const NAME = "[A-Za-z_?][A-Za-z0-9_?]*";
const LABEL = new RegExp(`^\\s*${NAME}\\s*:`);
const EQU = new RegExp(`^\\s*${NAME}\\s+equ(\\s|$)`, "i");
/** Read as a line is typed (the editor's indentOnInput): the moment a
 *  label's colon or the blank after EQU is in, the line is indented anew. */
export const STARTS_AT_COLUMN_0 = new RegExp(`^\\s*(${NAME}\\s*:|${NAME}\\s+equ\\s)$`, "i");

/** Whether a line (from its start) reads as one that begins at column 0:
 *  a label, or an EQU definition. */
export function readsAsColumn0(text) {
  return EQU.test(text) || LABEL.test(text);
}

const columnOf = (text, at) => {
  let column = 0;
  for (let i = 0; i < at; i++) column = text[i] === "\t" ? (Math.floor(column / COLUMN_STOP) + 1) * COLUMN_STOP : column + 1;
  return column;
};

/** The column of a line's instruction (the first word after its label),
 *  or null when it has none: blank, a comment, a label alone, an EQU. */
export function instructionColumn(text) {
  if (EQU.test(text)) return null;
  let at = 0;
  const label = LABEL.exec(text);
  if (label) at = label[0].length;
  while (at < text.length && (text[at] === " " || text[at] === "\t")) at++;
  if (at >= text.length || text[at] === ";") return null;
  return columnOf(text, at);
}

/** The column a line should start at, given the lines above it (nearest
 *  last) and its own text after its indentation: 0 for a label or an EQU
 *  definition, else the column of the nearest instruction above; null to
 *  leave it as it is (nothing above tells). */
export function indentFor(above, text) {
  if (readsAsColumn0(text)) return 0;
  for (let i = above.length - 1; i >= 0; i--) {
    const column = instructionColumn(above[i]);
    if (column !== null) return column;
  }
  return null;
}

// The editor's indentation of a line, or of the new line that Enter is
// about to make at `pos` (the context's simulated break).
const service = indentService.of((context, pos) => {
  const doc = context.state.doc;
  const line = doc.lineAt(pos);
  const above = [];
  for (let n = Math.max(1, line.number - 200); n < line.number; n++) above.push(doc.line(n).text);
  let text = line.text;
  if (context.simulatedBreak === pos) {
    above.push(line.text.slice(0, pos - line.from));
    text = line.text.slice(pos - line.from);
  }
  const column = indentFor(above, text.trimStart());
  return column === null ? undefined : column;
});

/** Tab: with nothing selected, spaces to the next column stop; with a
 *  selection, the lines one stop further in. Shift-Tab: one stop back. */
export function nextColumnStop(view) {
  const { state } = view;
  if (state.readOnly) return false;
  if (state.selection.ranges.some((r) => !r.empty)) return indentMore(view);
  view.dispatch(
    state.changeByRange((range) => {
      const line = state.doc.lineAt(range.head);
      const column = columnOf(line.text, range.head - line.from);
      const spaces = COLUMN_STOP - (column % COLUMN_STOP);
      return { changes: { from: range.head, insert: " ".repeat(spaces) }, range: EditorSelection.cursor(range.head + spaces) };
    }),
    { userEvent: "input.indent", scrollIntoView: true },
  );
  return true;
}

/** The editor's extensions: the indentation, and Tab to the column stops. */
export const indentation = [service];

export const tabKeys = [
  { key: "Tab", run: nextColumnStop, shift: indentLess },
];
