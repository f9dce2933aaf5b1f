#!/usr/bin/env python3
# Takes a source tarnel_benchgen wrote and gives the same program in as31's
# syntax, for timing the two assemblers side by side (bench/as31.sh): the
# same instructions and data bytes, the EQU names replaced by their texts as
# tarnel reads them, every comment kept as a ';' comment at the end of its
# line, local labels made names of their own.
# usage: as31_source.py SOURCE.a51 OUT.asm
import bisect
import re
import sys

WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
LOCAL = re.compile(r"(?<![A-Za-z0-9_])(_[0-9]+)([fFbB]?)\b")
GLOBAL_LABEL = re.compile(r"^([A-Za-z][A-Za-z0-9_]*):")
LOCAL_LABEL = re.compile(r"^(_[0-9]+):")
DEFINITION = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)\s+[eE][qQ][uU]\s+(.*?)\s*$")
DATA = re.compile(r"^\s*DATA\s+([0-9A-Fa-f]+)[hH]\s*$")
RESERVE = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*):\s*DS\s+([0-9]+)\s*$")

# Words as31 spells otherwise, one row each: pattern, replacement.
SPELLINGS = [
    (r"\bORG\b", ".org"),
    (r"\bDB\b", ".db"),
    (r"\bDW\b", ".dw"),
    (r"\bEND\b", ".end"),
    (r"^(\s*|[A-Za-z_0-9]+:\s*)CALL\b", r"\1LCALL"),  # what tarnel makes of them
    (r"^(\s*|[A-Za-z_0-9]+:\s*)JMP\b(?!\s*@)", r"\1LJMP"),
    (r"\bLB\s+([A-Za-z_0-9]+)", r"(\1 % 256)"),
    (r"\bHB\s+([A-Za-z_0-9]+)", r"(\1 / 256)"),
]


def code_and_comments(text):
    """Each line as (code, comment): the text of its ';', '//' and block
    comments, which may span lines, taken out of the code."""
    out, in_block = [], False
    for line in text.split("\n"):
        code, notes = [], [""] if in_block else []
        i = 0
        while i < len(line):
            c = line[i]
            if in_block:
                if c == "}":
                    in_block = False
                else:
                    notes[-1] += c
            elif c == "{":
                in_block = True
                notes.append("")
            elif c == ";" or line.startswith("//", i):
                notes.append(line[i + (2 if c == "/" else 1):])
                break
            elif c in "'\"":
                j = line.find(c, i + 1)
                j = len(line) - 1 if j < 0 else j
                code.append(line[i:j + 1])
                i = j
            else:
                code.append(c)
            i += 1
        out.append(("".join(code).rstrip(), " ".join(n.strip() for n in notes if n.strip())))
    return out


def outside_quotes(s, change):
    parts = re.split(r"('[^']*'|\"[^\"]*\")", s)
    return "".join(p if i % 2 else change(p) for i, p in enumerate(parts))


def local_labels(lines):
    """Each local label definition's name of its own, the first one of each
    name in each scope, and every definition of each name by line."""
    scope, names, first, by_line, serial = "top", [], {}, {}, 0
    for i, line in enumerate(lines):
        g = GLOBAL_LABEL.match(line)
        if g:
            scope = g.group(1)
        d = LOCAL_LABEL.match(line)
        name = None
        if d:
            serial += 1
            name = "L%d%s" % (serial, d.group(1))
            first.setdefault((scope, d.group(1)), name)
            by_line.setdefault(d.group(1), []).append((i, name))
        names.append(name)
    return names, first, by_line


def main():
    with open(sys.argv[1], "rb") as f:
        rows = code_and_comments(f.read().decode("latin-1"))
    lines = [code for code, _ in rows]
    own_names, first, by_line = local_labels(lines)
    equs, data, scope, out = {}, 0, "top", []

    def replaced(s):
        return WORD.sub(lambda m: equs.get(m.group(0), m.group(0)), s)

    def local_use(m, i):
        name, way = m.group(1), m.group(2).lower()
        if not way:
            return first.get((scope, name), name)
        rows_of = by_line.get(name, [])
        k = bisect.bisect_right([r[0] for r in rows_of], i)
        if way == "b":
            return rows_of[k - 1][1] if k > 0 else name
        return rows_of[k][1] if k < len(rows_of) else name

    for i, (line, own) in enumerate(zip(lines, own_names)):
        note = rows[i][1]
        comment = "; " + note if note else ""
        m = DEFINITION.match(line)
        if m:
            equs[m.group(1)] = replaced(m.group(2))
            out.append(comment)
            continue
        line = replaced(line)
        d = DATA.match(line)
        if d:
            data = int(d.group(1), 16)
            out.append(comment)
            continue
        d = RESERVE.match(line)
        if d:
            out.append(".equ %s, %d" % (d.group(1), data))
            data += int(d.group(2))
            continue
        if re.match(r"^\s*WIDTH\b", line):
            out.append(comment)
            continue
        g = GLOBAL_LABEL.match(line)
        if g:
            scope = g.group(1)
        if own:
            line = own + line[line.index(":"):]
        line = outside_quotes(line, lambda p: LOCAL.sub(lambda m: local_use(m, i), p))
        if re.search(r"\bDB\b", line, re.I):  # strings in double quotes
            line = re.sub(r"'([^']*)'", lambda m: '"%s"' % m.group(1) if len(m.group(1)) != 1 else m.group(0), line)
        for pattern, replacement in SPELLINGS:
            line = re.sub(pattern, replacement, line, flags=re.I)
        line = outside_quotes(line, lambda p: p.replace("$", "*"))
        line = outside_quotes(line, lambda p: re.sub(r"#\(([^()]*)\)", r"#((\1) % 256)", p))
        out.append(line + ("\t" + comment if comment else ""))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
