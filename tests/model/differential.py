#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Runs census and the model on seeded generated inputs and compares them.

Usage: differential.py [--cases N] [--seed S] [--line-end lf|crlf] CENSUS [ARGUMENT...]

Each case is made from its own seed, so a mismatch can be replayed with
--seed SEED --cases 1; its input is also saved beside the report. A
command that exits 77 on the first case cannot run here: the test is then
skipped with status 77. With --line-end crlf, census is a Windows program,
whose lines end in CR LF on stdout and stderr.
"""
import argparse
import random
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import model  # noqa: E402

WORDS = [b"Heron", b"heron", b"HERON", b"Lynx", b"lynx", b"Grey Heron", b"Grey Heron ",
         b" Grey Heron", b"Red Kite", b"Otter", b"Her", b"Hero", b"a", b"b", b"A", b"0", b"9",
         b" ", b"   ", b"\t", b"~", b"\x7f", b"\x80", b"\xff", b"\xc3\xa9t\xc3\xa9", b"caf\xc3\xa9",
         b"x" * 29, b"x" * 30, b"x" * 31, b"y" * 30, b"y" * 31, b"x" * 30 + b"z", b"\r", b"a\rb"]


def name(rng):
    """One name line's text, drawn from the edge classes."""
    pick = rng.random()
    if pick < 0.55:
        return rng.choice(WORDS)
    if pick < 0.70:
        return bytes(rng.choice(b"abAB \x80\xff0") for _ in range(rng.randint(1, 33)))
    if pick < 0.78:
        return rng.choice(WORDS) + b"\0" + rng.choice(WORDS)  # NUL ends the name
    if pick < 0.80:
        return b"\0" + rng.choice(WORDS)                       # ends the data set
    if pick < 0.85:
        return b"n" * rng.choice([32, 64, 100, 1000, 70000])  # far past 30 bytes
    return b"w%d" % rng.randint(0, 40)


def line_end(rng):
    return b"\r\n" if rng.random() < 0.15 else b"\n"


def data_set(rng):
    """The lines of one data set, without the empty line that ends it."""
    pick = rng.random()
    if pick < 0.03:  # around the table's 1000 records
        distinct = rng.randint(999, 1500)
        names = [b"s%05d" % rng.randrange(100000) for _ in range(distinct)]
        names += rng.choices(names, k=rng.randint(0, 500))
        rng.shuffle(names)
        return names
    if pick < 0.05:  # past the table, names that share their first 12 to 40 bytes
        stem = b"Acrocephalus scirpaceus subspecies"
        names = set()
        while len(names) < 1200:  # more than the table holds of names short enough for it
            names.add(stem[:rng.randint(12, 27)] + bytes(rng.choice(b"aAz \x80\xff") for _ in range(rng.randint(0, 3))))
        while len(names) < 1300:
            names.add(stem[:rng.randint(28, 34)] + bytes(rng.choice(b"aAz \x80\xff") for _ in range(rng.randint(0, 6))))
        names = sorted(names)
        rng.shuffle(names)
        return names + rng.choices(names, k=rng.randint(0, 300))
    return [name(rng) for _ in range(rng.choice([0, 1, 1, 2, 3, 5, 8, 20, 100]))]


def count_text(rng, sets):
    pick = rng.random()
    if pick < 0.60:
        return b"%d" % sets
    if pick < 0.70:
        return b"%d" % (sets + rng.randint(1, 5))       # more than there are
    if pick < 0.74:
        return b"%d" % rng.randint(-3, 0)
    if pick < 0.78:
        return b"+%d" % sets
    if pick < 0.81:
        return b"000%d" % sets
    if pick < 0.84:
        return rng.choice([b"2147483648", b"-2147483649", b"9" * 40, b"-" + b"9" * 40])
    if pick < 0.87:
        return rng.choice([b"-2147483648", b"-1", b"-0"])
    if pick < 0.92:
        return rng.choice([b"", b"x3", b"-", b"+", b"- 1", b"abc", b"\xff"])
    return b"%d" % rng.randint(0, 3000)                 # many empty data sets


def generate(rng):
    """One whole input."""
    if rng.random() < 0.02:
        return rng.choice([b"", b" ", b"\n\n", b"\r\n", b"1", b"1\n", b"1\n\n"])
    sets = [data_set(rng) for _ in range(rng.choice([1, 1, 2, 3, 4]))]
    lead = rng.choice([b"", b"", b" ", b"\n", b"\t\r\n ", b"\n\n  "])
    rest = rng.choice([b"", b"", b" ", b" sets", b"\r", b"x" * 200])
    second = rng.choice([b"", b"", b"", b"Heron", b" ", b"\r", b"y" * 100])
    out = [lead + count_text(rng, len(sets)) + rest, line_end(rng), second, line_end(rng)]
    for i, lines in enumerate(sets):
        for text in lines:
            out += [text, line_end(rng)]
        if i < len(sets) - 1:
            out.append(line_end(rng))
            if rng.random() < 0.05:
                out.append(b"\n")        # a second empty line: an empty data set
    data = b"".join(out)
    if rng.random() < 0.25:
        data = data.rstrip(b"\n")        # no final line feed
    if rng.random() < 0.1:
        data += rng.choice([b"tail\n", b"\n\nmore\n", b"\r"])
    if rng.random() < 0.03:  # a byte order mark, whole or in part
        data = rng.choice([b"\xef\xbb\xbf", b"\xef\xbb", b"\xef", b" \xef\xbb\xbf"]) + data
    return data


# What wine prints on standard output when, under load, it fails to start
# a program at all: census never ran, so the case is run again.
WINE_LAUNCH_FAILED = b"Application could not be started"


def run(command, data):
    """census's run on one input, started again if wine could not start it."""
    for _ in range(3):
        got = subprocess.run(command, input=data, capture_output=True)
        if got.returncode == 0 or not got.stdout.startswith(WINE_LAUNCH_FAILED):
            break
    return got


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("census", nargs="+", help="the command to test, with its arguments")
    parser.add_argument("--cases", type=int, default=500)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--line-end", choices=["lf", "crlf"], default="lf")
    args = parser.parse_args()

    failed = 0
    saved = None  # made at the first mismatch, for its input
    for seed in range(args.seed, args.seed + args.cases):
        data = generate(random.Random(seed))
        got = run(args.census, data)
        if got.returncode == 77 and seed == args.seed:
            print(f"{' '.join(args.census)} cannot run on this machine: skipped")
            return 77
        want = model.census(data)
        if args.line_end == "crlf":
            want = (want[0].replace(b"\n", b"\r\n"), want[1].replace(b"\n", b"\r\n"), want[2])
        if (got.stdout, got.stderr, got.returncode) != want:
            failed += 1
            saved = saved or Path(tempfile.mkdtemp(prefix="census-diff-"))
            path = saved / f"seed-{seed}.in"
            path.write_bytes(data)
            print(f"mismatch: seed {seed} (input in {path}): status {got.returncode}, want {want[2]}; "
                  f"stderr {got.stderr[:200]!r}, want {want[1]!r}")
            for n, (a, b) in enumerate(zip(got.stdout.split(b"\n"), want[0].split(b"\n"))):
                if a != b:
                    print(f"  first differing output line {n + 1}: {a[:80]!r} want {b[:80]!r}")
                    break
            else:
                print(f"  output lengths {len(got.stdout)}, want {len(want[0])}")
    print(f"{args.cases - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
