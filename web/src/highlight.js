// The highlighter's tokenizer, with its rules taken from the TextMate grammar
// of editors/ (tarnel.tmLanguage.json): the reserved words by kind, the
// number literals and the EQU definition line come from the grammar's
// patterns; the tokenizer walks a line as the grammar's top level does (EQU
// definition, comments, dot directive, strings, words, numbers). It works on
// CodeMirror's StringStream and knows nothing else of the editor.

/** A TextMate (Oniguruma) pattern as a JavaScript regular expression, for
 *  the features the grammar uses: possessive quantifiers become greedy ones
 *  and (?i:...) groups of letters spell each letter in both cases. */
export function toRegExp(pattern, flags = "") {
  let source = pattern.replace(/([*+?}])\+/g, "$1");
  source = source.replace(
    /\(\?i:([^()]*)\)/g,
    (_, body) => "(?:" + body.replace(/[A-Za-z]/g, (c) => `[${c.toLowerCase()}${c.toUpperCase()}]`) + ")",
  );
  return new RegExp(source, flags);
}

// The token names, by the grammar's scope of each kind of reserved word.
const wordToken = {
  "keyword.mnemonic.a51": "mnemonic",
  "variable.language.register.a51": "register",
  "support.constant.sfr.a51": "sfr",
  "support.constant.bit.a51": "bit",
  "keyword.directive.a51": "directive",
  "keyword.operator.byte.a51": "operatorWord",
};

/** The reserved words (lower case) with their token names, from the
 *  grammar's reserved-word rule: one group of alternatives per kind, the
 *  kind named by the group's capture. Throws when the rule has another form. */
export function reservedWords(grammar) {
  const rule = grammar.repository["reserved-word"];
  const m = /^\(\?i:(.*)\)\(\?!\[A-Za-z0-9_\]\)\|\(<<\|>>\)$/.exec(rule.match);
  if (!m) throw new Error("the grammar's reserved-word rule has a form the highlighter does not know");
  const words = new Map();
  m[1].match(/\(([a-z0-9|]+)\)/g).forEach((group, i) => {
    const token = wordToken[rule.captures[String(i + 1)]?.name];
    if (!token) throw new Error(`the grammar's reserved words of group ${i + 1} are of a kind the highlighter does not know`);
    for (const w of group.slice(1, -1).split("|")) words.set(w, token);
  });
  return words;
}

/** The tokenizer: { startState(), token(stream, state) }, token names as
 *  language.js maps them to highlighting tags. */
export function createTokenizer(grammar) {
  const words = reservedWords(grammar);
  const numbers = grammar.repository.number.patterns.map((p) => ({
    re: toRegExp("^(?:" + p.match + ")"),
    token: p.name.startsWith("invalid") ? "badNumber" : "number",
  }));
  const equDefinition = toRegExp(grammar.repository["equ-definition"].patterns[0].begin);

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
      state.afterWord = false;
      const m = equDefinition.exec(stream.string);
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
    if (c === "{" || c === "'" || c === '"') {
      stream.next();
      if (c === "{") state.blockComment = true;
      else state.quote = c;
      return token(stream, state);
    }
    if (stream.match(/^\.include(?![A-Za-z0-9])/)) return "include";
    // A '.' after the line's first reserved word selects a bit; before it,
    // it opens a directive, and .include is the only one.
    if (c === ".") {
      stream.next();
      if (state.afterWord) return "operator";
      stream.match(/^[A-Za-z0-9]*/);
      return "invalid";
    }
    if (stream.match(/^(<<|>>)/)) return "operator";
    const word = stream.match(/^[A-Za-z_][A-Za-z0-9_]*/);
    if (word) {
      const kind = words.get(word[0].toLowerCase());
      if (kind) {
        state.afterWord = true;
        return kind;
      }
      return stream.match(/^[ \t]*:/, false) ? "label" : "name";
    }
    for (const n of numbers) if (stream.match(n.re)) return n.token;
    stream.next();
    return /[$#@\-+*/%&|^~,:()]/.test(c) ? "operator" : "invalid";
  }

  return {
    startState: () => ({ blockComment: false, quote: null, equText: false, afterWord: false }),
    token,
  };
}
