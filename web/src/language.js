// The editor's language: the tokenizer of highlight.js over the TextMate
// grammar of editors/ (bundled as tarnel:grammar), its token names mapped to
// highlighting tags, and the colours of each kind.
import { HighlightStyle, StreamLanguage, syntaxHighlighting } from "@codemirror/language";
import { Tag, tags as t } from "@lezer/highlight";
import grammar from "tarnel:grammar";
import { STARTS_AT_COLUMN_0 } from "./editing.js";
import { createTokenizer } from "./highlight.js";

const tokenizer = createTokenizer(grammar);

const kind = {
  mnemonic: Tag.define(t.keyword),
  register: Tag.define(t.variableName),
  sfr: Tag.define(t.atom),
  bit: Tag.define(t.atom),
  directive: Tag.define(t.keyword),
  label: Tag.define(t.labelName),
  equName: Tag.define(t.variableName),
};

export const a51 = StreamLanguage.define({
  name: "a51",
  startState: tokenizer.startState,
  copyState: (s) => ({ ...s }),
  token: tokenizer.token,
  languageData: { commentTokens: { line: ";" }, indentOnInput: STARTS_AT_COLUMN_0 },
  tokenTable: {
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
  },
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
