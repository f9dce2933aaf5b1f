// The editor's highlighting of the language, with its rules taken from the
// TextMate grammar of editors/ (bundled as tarnel:grammar): the reserved
// words by kind, the number literals and the EQU definition line come from
// the grammar's patterns; the tokenizer below walks a line as the grammar's
// top level does (EQU definition, comments, dot directive, strings, words).
import { HighlightStyle, StreamLanguage, syntaxHighlighting } from "@codemirror/language";
import { Tag, tags as t } from "@lezer/highlight";
import grammar from "tarnel:grammar";

/** A TextMate (Oniguruma) pattern as a JavaScript regular expression, for
 *  the features the grammar uses: possessive quantifiers become greedy ones
 *  and (?i:...) groups of letters spell each letter in both cases. */
export function toRegExp(pattern, flags = "") {
  let source = pattern.replace(/([*+?}])\+/g, "$1");
  source = source.replace(/\(\?i:([^()]*)\)/g, (_, body) =>
    "(?:" + body.replace(/[A-Za-z]/g, (c) => `[${c.toLowerCase()}${c.toUpperCase()}]`) + ")",
  );
  return new RegExp(source, flags);
}

const repository = grammar.repository;

/** The reserved words by the name of their kind in the grammar
 *  ("keyword.mnemonic.a51" ...), from its reserved-word rule: one group of
 *  alternatives per kind. */
export function reservedWords() {
  const rule = repository["reserved-word"];
  const body = rule.match.match(/^\(\?i:(.*)\)\(\?!\[A-Za-z0-9_\]\)\|\(<<\|>>\)$/)[1];
  const groups = body.match(/\(([a-z0-9|]+)\)/g).map((g) => g.slice(1, -1).split("|"));
  const words = new Map();
  groups.forEach((list, i) => {
    const scope = rule.captures[String(i + 1)].name;
    for (const w of list) words.set(w, scope);
  });
  return words;
}

const words = reservedWords();
const numbers = repository.number.patterns.map((p) => ({ re: toRegExp("^(?:" + p.match + ")"), scope: p.name }));
const equDefinition = toRegExp(repository["equ-definition"].patterns[0].begin);

const kind = {
  mnemonic: Tag.define(t.keyword),
  register: Tag.define(t.variableName),
  sfr: Tag.define(t.atom),
  bit: Tag.define(t.atom),
  directive: Tag.define(t.keyword),
  label: Tag.define(t.labelName),
  equName: Tag.define(t.variableName),
};

// The token names the tokenizer returns, and the highlight tags they take.
const tokenTable = {
  mnemonic: kind.mnemonic,
  register: kind.register,
  sfr: kind.sfr,
  bit: kind.bit,
  directive: kind.directive,
  operatorWord: t.operatorKeyword,
  label: kind.label,
  equName: kind.equName,
  name: t.variableName,
  number: t.number,
  badNumber: t.invalid,
  string: t.string,
  comment: t.comment,
  include: t.processingInstruction,
  operator: t.operator,
  invalid: t.invalid,
};

const scopeToken = {
  "keyword.mnemonic.a51": "mnemonic",
  "variable.language.register.a51": "register",
  "support.constant.sfr.a51": "sfr",
  "support.constant.bit.a51": "bit",
  "keyword.directive.a51": "directive",
  "keyword.operator.byte.a51": "operatorWord",
};

function token(stream, state) {
  if (state.blockComment) {
    if (stream.skipTo("}")) stream.next(), (state.blockComment = false);
    else stream.skipToEnd();
    return "comment";
  }
  if (state.quote) {
    if (stream.skipTo(state.quote)) stream.next(), (state.quote = null);
    else stream.skipToEnd();
    return "string";
  }
  if (stream.sol()) {
    state.equText = false;
    const m = stream.string.match(equDefinition);
    if (m && m[1]) {
      stream.pos += m[1].length;
      state.equText = true;
      return "equName";
    }
  }
  if (stream.eatSpace()) return null;
  if (state.equText) {
    // The text of an EQU definition runs to the first ';', quotes or not.
    if (stream.match(/^[Ee][Qq][Uu](?![A-Za-z0-9_])/)) return "directive";
    if (stream.peek() === ";") return stream.skipToEnd(), "comment";
    stream.eatWhile((c) => c !== ";");
    return "string";
  }
  const c = stream.peek();
  if (c === ";" || stream.match("//", false)) return stream.skipToEnd(), "comment";
  if (c === "{") {
    stream.next();
    state.blockComment = true;
    return token(stream, state);
  }
  if (c === "'" || c === '"') {
    stream.next();
    state.quote = c;
    return token(stream, state);
  }
  if (stream.match(/^\.include(?![A-Za-z0-9])/)) return "include";
  if (stream.match(/^\.[A-Za-z0-9]*/)) return state.afterWord ? "operator" : "invalid";
  if (stream.match(/^(<<|>>)/)) return "operator";
  const word = stream.match(/^[A-Za-z_][A-Za-z0-9_]*/);
  if (word) {
    const scope = words.get(word[0].toLowerCase());
    if (scope) {
      state.afterWord = true;
      return scopeToken[scope];
    }
    if (stream.match(/^[ \t]*:/, false)) return "label";
    return "name";
  }
  for (const n of numbers) if (stream.match(n.re)) return n.scope.startsWith("invalid") ? "badNumber" : "number";
  stream.next();
  return /[$#@\-+*/%&|^~,:()]/.test(c) ? "operator" : "invalid";
}

export const a51 = StreamLanguage.define({
  name: "a51",
  startState: () => ({ blockComment: false, quote: null, equText: false, afterWord: false }),
  copyState: (s) => ({ ...s }),
  token(stream, state) {
    if (stream.sol()) state.afterWord = false;
    return token(stream, state);
  },
  blankLine(state) {
    state.afterWord = false;
  },
  languageData: { commentTokens: { line: ";" } },
  tokenTable,
});

export const a51Highlight = syntaxHighlighting(
  HighlightStyle.define([
    { tag: kind.mnemonic, color: "var(--hl-mnemonic)", fontWeight: "600" },
    { tag: kind.register, color: "var(--hl-register)" },
    { tag: [kind.sfr, kind.bit], color: "var(--hl-sfr)" },
    { tag: kind.directive, color: "var(--hl-directive)", fontWeight: "600" },
    { tag: t.operatorKeyword, color: "var(--hl-directive)" },
    { tag: kind.label, color: "var(--hl-label)", fontWeight: "600" },
    { tag: kind.equName, color: "var(--hl-label)", fontStyle: "italic" },
    { tag: t.number, color: "var(--hl-number)" },
    { tag: t.string, color: "var(--hl-string)" },
    { tag: t.comment, color: "var(--hl-comment)", fontStyle: "italic" },
    { tag: t.processingInstruction, color: "var(--hl-directive)", fontWeight: "600" },
    { tag: t.operator, color: "var(--hl-operator)" },
    { tag: t.invalid, color: "var(--hl-invalid)", textDecoration: "underline wavy" },
  ]),
);
