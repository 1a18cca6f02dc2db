#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Runs census-sets and its model on seeded generated tables and compares them.

Usage: sets_differential.py [--cases N] [--seed S] [--line-end lf|crlf] CENSUS-SETS [ARGUMENT...]

Each case is made from its own seed, so a mismatch can be replayed with
--seed SEED --cases 1; its table is also saved beside the report. With
--line-end crlf, census-sets is a Windows program, whose messages end in
CR LF.
"""
import argparse
import gzip
import os
import random
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import sets_model  # noqa: E402

COLUMNS = ["Site", "Species", "Count", "Note", "Day"]
WORDS = [b"Heron", b"Grey Heron", b"Heron, Grey", b"H\xc3\xa9ron", b"Coot", b" Coot ", b"",
         b"  ", b"\t", b"a\"b", b"\"q\"", b"x;y", b"p|q", b"1,5", b"0", b"1", b"3", b"12", b"-1", b"007",
         b"\xe2\x82\xac", b"\xef\xbb\xbf", b"\xf0\x9f\x90\xa6", b"Marsh", b"Spit", b"\xc3\x89tang",
         b"line\nbreak", b"two\r\n\r\nlines", b" \n lead", b"cr\ronly", b"x" * 70, b"18446744073709551616",
         b"NA", b"NULL", b" NA ", b"2.0", b"1.", b"2.5", b"0.00", b"9223372036854775808", b"a\x1ab", b"\x1a"]
# Bytes that UTF-8 refuses, and a NUL: rare, or every table would fail.
BAD = [b"H\xe9ron", b"\x80", b"\xc0\xaf", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"a\0b", b"\xe2\x82",
       b"Esp\x8fce", b"\xc3\xf0\xe0"]


def cell(rng, delimiter, quote_all):
    pick = rng.random()
    if pick < 0.96:
        text = rng.choice(WORDS)
    elif pick < 0.99:
        text = bytes(rng.choice(b"ab ,;\t|\"\r\n") for _ in range(rng.randint(0, 6)))
    else:
        text = rng.choice(BAD)
    risky = any(c in text for c in [delimiter, ord('"'), ord("\n"), ord("\r")])
    if quote_all or (risky and rng.random() < 0.93) or (text.startswith(b'"') and rng.random() < 0.9):
        return b'"' + text.replace(b'"', b'""') + b'"' + (b"tail" if rng.random() < 0.03 else b"")
    return text


def generate(rng):
    """(options, table) of one case."""
    delimiter = rng.choice(b",,,;\t|")
    header = rng.sample(COLUMNS, rng.randint(1, len(COLUMNS)))
    row_names = rng.random() < 0.1  # as R writes them: a field more in every row
    jagged = rng.random() < 0.3  # rows of other widths, which most tables have none of
    if rng.random() < 0.05:
        header.append(rng.choice(header))  # a name twice
    def column():  # mostly one the header has
        return rng.choice(header) if rng.random() < 0.95 else rng.choice(COLUMNS)
    o = {"name": column()}
    if rng.random() < 0.7:
        o["groups"] = [column()]
        if rng.random() < 0.2:
            o["groups"].append(column())
    if rng.random() < 0.3:
        o["weight"] = "Count" if "Count" in header and rng.random() < 0.8 else column()
    if rng.random() < 0.2:
        o["delimiter"] = chr(rng.choice(b",;\t|"))
    o["raw"] = rng.random() < 0.1
    o["quoted"] = not o["raw"] and rng.random() < 0.3
    o["ragged"] = rng.random() < 0.15
    if "weight" in o and rng.random() < 0.3:
        o["empty_count"] = rng.choice([0, 1, 3])
    if rng.random() < 0.25:
        o["missing"] = rng.sample(["NA", "NULL", "-", "n\u00e9ant"], rng.randint(1, 2))
    o["encoding"] = rng.choice(["utf-8"] * 6 + ["cp1252", "latin1"])
    if rng.random() < 0.08:
        o = {"list": True, "encoding": o["encoding"], "missing": o.get("missing", [])}
    line_end = rng.choice([b"\n", b"\r\n", b"\r\n", b"\r"])
    quote_all = rng.random() < 0.2
    lines = [bytes([delimiter]).join(b'"' + h.encode() + b'"' if quote_all else h.encode() for h in header)]
    for _ in range(rng.choice([0, 1, 2, 5, 20, 60])):
        if rng.random() < 0.04:
            lines.append(b"")  # a blank line
            continue
        width = len(header) + row_names + (rng.choice([0, 0, 0, 0, -1, 1]) if jagged else 0)
        row = [cell(rng, delimiter, quote_all) for _ in range(max(width, 1))]
        if "weight" in o and o["weight"] in header:
            k = header.index(o["weight"]) + row_names
            if k < len(row) and rng.random() < 0.8:
                row[k] = rng.choice([b"0", b"1", b"1", b"2", b"3", b"5", b"", b"NA", b"2.0"])
            elif k < len(row) and row[k].strip(b'" ').isdigit() and len(row[k].strip(b'" ')) > 3:
                row[k] = b"1e9"  # a count so large would be written for hours
        lines.append(bytes([delimiter]).join(row))
    if not o.get("list") and rng.random() < 0.05:
        lines.insert(0, b"sep=" + bytes([delimiter]))  # Excel's first line
    data = line_end.join(lines) + (line_end if rng.random() < 0.8 else b"")
    if rng.random() < 0.3:
        data = b"\xef\xbb\xbf" + data
    if rng.random() < 0.02:
        data = rng.choice([b"", b"\xff\xfe", b"\xfe\xff\0a", b"\"unclosed", b"\n\n", b"PK\x03\x04", b"BZh9"]) + data
    if rng.random() < 0.06:
        data = utf16(rng, data, o)
    if rng.random() < 0.06:
        data = gzipped(rng, data)
    return o, data


def utf16(rng, data, o):
    """data in UTF-16, read with -e utf-16 mostly, now and then cut or with half a character."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return data
    if rng.random() < 0.9:
        o["encoding"] = "utf-16"
    mark = "\ufeff" if rng.random() < 0.5 and not text.startswith("\ufeff") else ""
    data = (mark + text).encode(rng.choice(["utf-16-le", "utf-16-be"]))
    if rng.random() < 0.1:
        data = data[:-1]
    elif rng.random() < 0.1:
        at = rng.randrange(len(data) // 2 + 1) * 2
        data = data[:at] + b"\x00\xd8"[::rng.choice([1, -1])] + data[at:]
    return data


def gzipped(rng, data):
    """data in gzip, one member or two, now and then cut short, corrupt or with bytes after it."""
    cut = rng.randrange(len(data) + 1)
    data = gzip.compress(data[:cut], mtime=0) + (gzip.compress(data[cut:], mtime=0) if rng.random() < 0.3 else b"")
    pick = rng.random()
    if pick < 0.05:
        data = data[:rng.randrange(len(data))]
    elif pick < 0.1:
        data = data[:-8] + bytes([data[-8] ^ 1]) + data[-7:]
    elif pick < 0.13:
        data += b"x"
    return data


def arguments(o, groups_file):
    missing = [f"--missing={m}" for m in o.get("missing", [])]
    if o.get("list"):
        return ["--list", "-e", o["encoding"]] + missing
    args = ["-n", o["name"], "-e", o["encoding"]] + missing
    for g in o.get("groups", []):
        args += ["-g", g]
    if o.get("weight"):
        args += ["-w", o["weight"]]
    if o.get("delimiter"):
        args += ["-d", "tab" if o["delimiter"] == "\t" else o["delimiter"]]
    if o.get("raw"):
        args.append("-r")
    if o.get("quoted"):
        args.append("-q")
    if o.get("ragged"):
        args.append("--ragged")
    if o.get("empty_count") is not None:
        args.append(f"--empty-count={o['empty_count']}")
    if o.get("groups"):
        args += ["-l", groups_file]
    return args


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sets", nargs="+", help="the command to test, with its arguments")
    parser.add_argument("--cases", type=int, default=500)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--line-end", choices=["lf", "crlf"], default="lf")
    args = parser.parse_args()

    failed = 0
    # A build without a gzip library says so of gzip's first bytes.
    probe = subprocess.run(args.sets + ["-n", "a"], input=b"\x1f\x8b\x08", capture_output=True)
    reads_gzip = b"built without gzip" not in probe.stderr
    work = Path(tempfile.mkdtemp(prefix="census-sets-diff-"))
    groups_file = work / "groups.txt"
    for seed in range(args.seed, args.seed + args.cases):
        o, data = generate(random.Random(seed))
        if groups_file.exists():
            groups_file.unlink()
        for _ in range(3):  # again if wine, under load, could not start it
            got = subprocess.run(args.sets + arguments(o, str(groups_file)), input=data, capture_output=True)
            if got.returncode == 0 or not got.stdout.startswith(b"Application could not be started"):
                break
        groups = groups_file.read_bytes() if groups_file.exists() else b""
        want_out, want_groups, want_err, want_status = sets_model.sets(dict(o, windows=args.line_end == "crlf", gzip=reads_gzip), data)
        if args.line_end == "crlf":
            want_err = want_err.replace(b"\n", b"\r\n")
        if want_status != 0 and not groups_file.exists():
            groups = want_groups  # a failure writes no groups' file at all
        if (got.stdout, groups, got.stderr, got.returncode) != (want_out, want_groups, want_err, want_status):
            failed += 1
            path = work / f"seed-{seed}.in"
            path.write_bytes(data)
            print(f"mismatch: seed {seed} (table in {path}), options {o}: status {got.returncode}, "
                  f"want {want_status}\n  stderr {got.stderr[:300]!r}\n  want   {want_err[:300]!r}")
            if got.stdout != want_out:
                print(f"  stdout {got.stdout[:200]!r}\n  want   {want_out[:200]!r}")
            if groups != want_groups:
                print(f"  groups {groups[:200]!r}\n  want   {want_groups[:200]!r}")
    print(f"{args.cases - failed} passed, {failed} failed")
    if not failed:
        for f in work.iterdir():
            f.unlink()
        os.rmdir(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
