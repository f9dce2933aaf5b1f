#!/usr/bin/env python3
"""Runs two tarnel binaries on the same mutated sources and reports every
difference in console text, exit status, image or listing.

usage: run.py OLD NEW [--runs N] [--seed S] [--program FILE] [--jobs J]

The sources are the golden cases' inputs (each case's folder copied whole,
so includes resolve), the examples, and slices of a benchmark program when
one is given. Each run mutates one file of its folder: lines deleted,
repeated, swapped or cut, characters replaced by others from the source or
by hostile bytes, definitions moved below their uses or added there (some
with texts that open or close a comment or a string), lines made longer
than a line may be, a run of lines moved to an included file, and, for
some, DOS or mixed line ends.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HOSTILE = [b"\0", b"\x1a", b"\r", b"\t", b"{", b"}", b";", b"'", b'"', b"\\", b"\xff", b" EQU ", b"_1f", b"$",
           b".include \"x.inc\"\n", b"\n", b"#", b"@", b"//", b"0FFh", b"0x", b"HB ", b"LB ", b"<<", b">>"]


def cases():
    """(name, folder of input files, main file, arguments) of every source."""
    out = []
    golden = os.path.join(ROOT, "tests", "golden", "cases")
    for case in sorted(os.listdir(golden)):
        folder = os.path.join(golden, case, "in")
        if not os.path.isdir(folder):
            continue
        with open(os.path.join(golden, case, "cmd")) as f:
            args = f.read().split()
        if not args:
            continue
        files = [n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n))]
        if not files:
            continue
        out.append((case, folder, files, args))
    examples = os.path.join(ROOT, "examples")
    for name in sorted(os.listdir(examples)):
        if name.endswith(".a51"):
            out.append(("example_" + name, examples, [name, "board.inc"], [name[:-4], "l"]))
    return out


TEXTS = [b"}", b"{", b"'", b'"', b"; x", b"nop", b"#1", b"a,#2", b"equ", b"0FFh", b"$+3", b"} nop {"]
WORD = re.compile(rb"[A-Za-z_][A-Za-z0-9_]*")


def definition_below_its_uses(lines, rng):
    """A definition of a word of the source, placed below a line that uses it,
    or an existing definition moved further down."""
    defs = [i for i, line in enumerate(lines) if re.search(rb"(?i)^\S+[ \t]+equ[ \t]", line)]
    if defs and rng.random() < 0.5:
        i = rng.choice(defs)
        line = lines.pop(i)
        lines.insert(rng.randint(i, len(lines)), line)
        return
    words = [(i, m.group()) for i, line in enumerate(lines) for m in WORD.finditer(line)]
    if not words:
        return
    i, word = rng.choice(words)
    text = rng.choice(TEXTS + [w for _, w in rng.sample(words, min(3, len(words)))])
    lines.insert(rng.randint(i + 1, len(lines)), word + rng.choice([b" equ ", b"\tEQU\t", b" EQU  "]) + text)


def mutate(data, rng):
    lines = data.split(b"\n")
    for _ in range(rng.randint(1, 4)):
        if not lines:
            lines = [b""]
        i = rng.randrange(len(lines))
        kind = rng.randrange(11)
        if kind == 8:
            definition_below_its_uses(lines, rng)
            continue
        if kind == 9:  # about as long as a line may be, or longer
            lines[i] = lines[i] + b" ;" + b"x" * max(0, rng.randint(240, 270) - len(lines[i]))
            continue
        if kind == 10:
            lines.insert(i, b"")
            continue
        if kind == 0 and len(lines) > 1:
            del lines[i]
        elif kind == 1:
            lines.insert(i, lines[rng.randrange(len(lines))])
        elif kind == 2:
            j = rng.randrange(len(lines))
            lines[i], lines[j] = lines[j], lines[i]
        elif kind == 3:
            lines[i] = lines[i][: rng.randint(0, len(lines[i]))]
        elif kind == 4 and lines[i]:
            k = rng.randrange(len(lines[i]))
            lines[i] = lines[i][:k] + rng.choice(HOSTILE) + lines[i][k + 1:]
        elif kind == 5 and lines[i]:
            donor = lines[rng.randrange(len(lines))]
            if donor:
                k = rng.randrange(len(lines[i]))
                a = rng.randrange(len(donor))
                lines[i] = lines[i][:k] + donor[a:a + rng.randint(1, 12)] + lines[i][k:]
        elif kind == 6:
            lines[i] = lines[i] * rng.randint(2, 40)
        else:
            lines.insert(i, rng.choice(HOSTILE).strip(b"\n") * rng.randint(1, 3))
    data = b"\n".join(lines)
    ends = rng.randrange(4)
    if rng.random() < 0.1:
        data = data.rstrip(b"\n")  # the last line without its newline
    if ends == 1:
        data = data.replace(b"\n", b"\r\n")
    elif ends == 2:
        parts = data.split(b"\n")
        data = b"".join(p + (b"\r\n" if rng.random() < 0.5 else b"\n") for p in parts[:-1]) + parts[-1]
    return data


def run_one(binary, folder, args):
    """Console text, status and every file the run left, keyed by name."""
    before = set(os.listdir(folder))
    try:
        p = subprocess.run([binary] + args, cwd=folder, capture_output=True, timeout=60)
        result = {"stdout": p.stdout, "stderr": p.stderr, "status": p.returncode}
    except subprocess.TimeoutExpired:
        result = {"stdout": b"", "stderr": b"", "status": "timeout"}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name not in before and os.path.isfile(path):
            with open(path, "rb") as f:
                result["file " + name] = f.read()
            os.remove(path)
    return result


def trial(job):
    old, new, seed, source = job
    rng = random.Random(seed)
    name, folder, files, args = source
    with tempfile.TemporaryDirectory(prefix="tarnel-diff-") as scratch:
        for n in files:
            src = os.path.join(folder, n)
            if os.path.isfile(src):
                shutil.copy(src, os.path.join(scratch, n))
        target = os.path.join(scratch, rng.choice(files))
        if os.path.isfile(target):
            with open(target, "rb") as f:
                data = f.read()
            data = mutate(data, rng)
            if rng.random() < 0.2:  # a run of lines moved to a file of its own, included where they stood
                lines = data.split(b"\n")
                a = rng.randrange(len(lines))
                b = rng.randint(a, min(len(lines), a + 200))
                with open(os.path.join(scratch, "part.inc"), "wb") as f:
                    f.write(b"\n".join(lines[a:b]) + rng.choice([b"\n", b""]))
                data = b"\n".join(lines[:a] + [b'.include "part.inc"'] + lines[b:])
            with open(target, "wb") as f:
                f.write(data)
        if "l" in args and rng.random() < 0.4:  # without the listing, too
            args = [a for a in args if a != "l"]
        a = run_one(old, scratch, args)
        b = run_one(new, scratch, args)
        if a != b:
            keep = tempfile.mkdtemp(prefix="tarnel-diff-kept-")
            for n in os.listdir(scratch):
                shutil.copy(os.path.join(scratch, n), keep)
            differing = sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))
            return f"{name} seed {seed}: {', '.join(differing)} differ; inputs kept in {keep}"
    return None


def program_slices(path, rng, count):
    """Folders holding one slice of a benchmark program each."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    out = []
    base = tempfile.mkdtemp(prefix="tarnel-diff-slices-")
    for k in range(count):
        a = rng.randrange(len(lines))
        n = rng.randint(20, 2000)
        folder = os.path.join(base, str(k))
        os.mkdir(folder)
        with open(os.path.join(folder, "prog.a51"), "wb") as f:
            f.write(b"\n".join(lines[a:a + n]) + b"\n")
        out.append((f"slice{k}", folder, ["prog.a51"], ["prog", "l"]))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--runs", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--program", help="a benchmark program to take slices of")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    opts = ap.parse_args()
    rng = random.Random(opts.seed)
    sources = cases()
    if opts.program:
        sources += program_slices(opts.program, rng, 40)
    jobs = [(os.path.abspath(opts.old), os.path.abspath(opts.new), opts.seed * 1000003 + k, rng.choice(sources))
            for k in range(opts.runs)]
    failures = 0
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
        for message in pool.map(trial, jobs, chunksize=16):
            if message:
                failures += 1
                print(message)
    print(f"{opts.runs} runs, {failures} with differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
