# SPDX-License-Identifier: ISC
"""bench/run.py --tables: census-sets | census timed on tables beside the
tools a user of tables takes (cut of the same columns as the floor, Miller,
Python's csv module, pandas, DuckDB on one and four threads), each peer's
answer checked against census's, census-sets's peak memory and
instructions a byte; on the tables of bench/inputs.py, or with --input on a
user's own table, census-sets's options after "--".
"""
import csv
import getopt
import io
import json
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

import inputs
import peers
import report
from peers import Tool
from timing import LoadWatch, check_each, measure, peak_kb, present

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "model"))
from model import share_text  # noqa: E402


@dataclass(frozen=True)
class Layout:
    """What census-sets's options ask of a table, for the peers to ask the same."""
    name: str
    groups: tuple
    delimiter: str
    raw: bool  # quotes are bytes (-r)
    positions: tuple  # the columns' places in the header, from 1, for cut

    @property
    def columns(self):
        return (*self.groups, self.name)


def header_cells(path, delimiter, raw):
    """The header row's cells: its first line, a byte order mark and quotes around a cell dropped."""
    with open(path, "rb") as data:
        line = data.readline(1 << 20).decode("utf-8", errors="replace").removeprefix("\ufeff").rstrip("\r\n")
    cells = [c.strip() for c in line.split(delimiter)]
    return cells if raw else [c[1:-1].replace('""', '"') if len(c) > 1 and c[0] == c[-1] == '"' else c
                              for c in cells]


def layout(options, path):
    """The Layout that census-sets's options give on the table at path; or the reason the peers cannot
    read it the same way."""
    try:
        pairs, rest = getopt.gnu_getopt(list(options), "n:g:w:l:d:e:r", ["list"])
    except getopt.GetoptError as error:
        raise SystemExit(f"census-sets's options: {error}")
    if rest:
        raise SystemExit(f"census-sets's options: give the table with --input, not {rest[0]}")
    given = {}
    for option, value in pairs:
        given.setdefault(option, []).append(value)
    for option, why in (("-w", "weigh the rows"), ("-e", "read another encoding than UTF-8"),
                        ("--list", "read a plain list"), ("-l", "write the groups to a file")):
        if option in given:
            return f"the peers are not made to {why} ({option})"
    if "-n" not in given:
        raise SystemExit("census-sets's options: -n NAME-COLUMN is needed")
    raw = "-r" in given
    delimiter = given.get("-d", [None])[-1]
    delimiter = "\t" if delimiter == "tab" else delimiter
    if delimiter is None:  # as census-sets: the one of , ; tab | the header row holds most often
        with open(path, "rb") as data:
            line = data.readline(1 << 20).decode("utf-8", errors="replace")
        delimiter = max(",;\t|", key=line.count)
    cells = header_cells(path, delimiter, raw)
    columns = (*given.get("-g", []), given["-n"][-1])
    missing = [c for c in columns if c not in cells]
    if missing:
        raise SystemExit(f"{path}: no column {missing[0]} in its header (it has {', '.join(cells)})")
    return Layout(given["-n"][-1], tuple(given.get("-g", [])), delimiter, raw,
                  tuple(sorted(cells.index(c) + 1 for c in columns)))


def census_report(sets, census, options, path):
    """census-sets | census's report; each (group, name) pair's share in it; the bytes of the cells
    census-sets keeps (each kept row's name and group) and the rows it keeps: from its own output, which
    holds each kept row's name, and its groups file."""
    with tempfile.TemporaryDirectory() as folder:
        groups_file = Path(folder) / "groups"
        with open(path, "rb") as data:
            written = subprocess.run([str(sets), *options, "-l", str(groups_file)], stdin=data,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
        groups = groups_file.read_bytes().split(b"\n")[:-1]
    kept, rows, at = 0, 0, 0
    for name in written.split(b"\n")[2:-1]:
        if not name:  # the line between two sets
            at += 1
            continue
        kept += len(name) + len(groups[at])
        rows += 1
    out = subprocess.run([str(census)], input=written, stdout=subprocess.PIPE, check=True).stdout
    shares, at = {}, 0
    for line in out.split(b"\n")[:-1]:
        if not line:
            at += 1
            continue
        name, share = line.rsplit(b" ", 1)
        shares[groups[at], name] = share
    return out, shares, kept, rows


def folded(cell):
    """A cell as census-sets keeps it: a line break inside folded into a space, the blanks around trimmed."""
    return re.sub(r"\s*[\r\n]+\s*", " ", cell.strip())


def table_shares(out, columns):
    """Each (group, name) pair's share from a peer's CSV table, with a header row, the group columns, the
    name column and count among its columns; its groups and names folded as census-sets folds cells, a
    pair with an empty one left out."""
    rows = csv.reader(io.StringIO(out.decode("utf-8"), newline=""))
    head = next(rows)
    at = [head.index(c) for c in columns]
    count = head.index("count")
    counts, totals = {}, {}
    for row in rows:
        cells = [folded(row[k]) for k in at]
        if not all(cells):
            continue
        group, name = "\t".join(cells[:-1]).encode(), cells[-1].encode()
        counts[group, name] = counts.get((group, name), 0) + int(row[count])
        totals[group] = totals.get(group, 0) + int(row[count])
    return {pair: share_text(n, totals[pair[0]]) for pair, n in counts.items()}


def check(tools, want, shares, path, timeout):
    """The checked tools whose answer differs from census's, those stopped, and those that failed (with
    their message)."""
    return check_each(tools, path, timeout, lambda t, out: out == want if t.check == "report" else
                      table_shares(out, t.columns) == shares)


def instructions(sets, options, path):
    """census-sets's instructions on the table under cachegrind; None without valgrind."""
    if not present("valgrind"):
        return None
    with tempfile.NamedTemporaryFile() as out, open(path, "rb") as data:
        subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no", f"--cachegrind-out-file={out.name}",
                        str(sets), *options], stdin=data, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        summary = next(line for line in Path(out.name).read_text().splitlines() if line.startswith("summary:"))
    return int(summary.split()[1])


def tools_for(pipelines, options, path, heavy):
    """census-sets | census (each build of pipelines) and the peers that read the table as its options ask."""
    ours = [Tool(name, [[str(sets), *options], [str(census)]], "report",
                 display=[["census-sets", *options], ["census"]]) for name, sets, census in pipelines]
    shape = layout(options, path)
    if isinstance(shape, str):
        print(f"{path.name}: {shape}: census-sets | census alone is timed")
        return ours
    return ours + peers.table_peers(shape, heavy)


def main(args, cpu, started_here, pipelines):
    """Times census-sets | census (each build of pipelines: (name, census-sets, census)) on the tables (or
    --input), checks the peers against the first, and writes bench/tables.json and the users' page unless it is
    a smoke run or a user's file."""
    _, sets, census = pipelines[0]
    for program in (program for _, *both in pipelines for program in both):
        if not program.is_file():
            raise SystemExit(f"no {program.name} at {program}: build it first (cmake -B build && cmake --build build)")
    temporary = not args.inputs and args.smoke and not args.input
    if args.input:
        path = Path(args.input)
        if not path.is_file():
            raise SystemExit(f"--input {args.input}: no such file")
        cases_in = [("your table", "--input " + path.name, path, tuple(args.options), True, {})]
    else:
        if args.options:
            raise SystemExit(f"census-sets's options ({' '.join(args.options)}) go with --tables --input FILE")
        folder = inputs.make_tables(Path(tempfile.mkdtemp(prefix="census-tables-")) if temporary else
                                    Path(args.inputs or ROOT / "build-bench" / "tables"), args.smoke)
        cases_in = [(t.label, t.what, folder / t.file, t.sets, t.heavy, t.targets) for t in inputs.TABLES]
    planned = [(label, what, path, options, tools_for(pipelines, options, path, heavy), targets)
               for label, what, path, options, heavy, targets in cases_in]
    started_here()
    watch = LoadWatch(cpu)
    runs = 1 if args.smoke else args.runs
    cases, failed = [], []
    began = time.monotonic()
    for label, what, path, options, tools, targets in planned:
        want, shares, kept, rows = census_report(sets, census, options, path)
        wrong, stopped, broke = check(tools, want, shares, path, args.timeout)
        failed += [f"{label}: {name}" for name in wrong]
        for name, message in broke.items():
            print(f"{label}: {name}: {message}")
        watch.sample()
        times, starts = measure([((label, t.name), t, path) for t in tools], runs, args.timeout,
                                {(label, n) for n in stopped + list(broke)})
        case = {"label": label, "what": what, "bytes": path.stat().st_size, "rows": rows, "kept_bytes": kept,
                "kb": peak_kb([str(sets), *options], path),
                "instructions": instructions(sets, options, path) if label == "export" and not args.smoke else None,
                "runs": {t.name: times[label, t.name] for t in tools},
                "starts": {t.name: starts[label, t.name] for t in tools if (label, t.name) in starts},
                "commands": {t.name: t.shown() for t in tools}, "checked": {t.name: t.check for t in tools},
                "wrong": wrong, "unchecked": stopped, "failed": broke, "targets": targets,
                "programs": {k: v for t in tools for k, v in t.programs().items()}}
        cases.append(case)
        ours = case["runs"][report.SETS]
        for t in tools:
            seconds = case["runs"][t.name]
            answer = "" if t.name == report.SETS or not t.check else \
                "differs from census's" if t.name in wrong else "not checked: stopped" if t.name in stopped else \
                "failed" if t.name in broke else "census's"
            print(f"{label:<10} {t.name:<32} {report.seconds_text(seconds, args.timeout):>10} "
                  f"{report.ratio_text(seconds, ours, args.timeout):>9}  {answer}", flush=True)
        for name, started in case["starts"].items():
            print(f"{label:<10} {name}: its process's start, not in its time: "
                  f"{report.seconds_text(started, args.timeout)}")
    results = {"command": args.shown_command, "smoke": args.smoke, "date": time.strftime("%Y-%m-%d"),
               "cpu": args.platform, "on_core": cpu, "wide_cpus": peers.WIDE_CPUS, "runs": runs,
               "timeout": args.timeout, "minutes": (time.monotonic() - began) / 60, "load": watch.summary(),
               "duckdb": peers.DUCKDB if peers.duckdb_modules() else None, "cases": cases}
    for line in report.tables_verdicts(results):
        print(line)
    if not args.smoke and not args.input and watch.busy() and not args.busy_ok:
        print(watch.busy())
        return 1
    if not args.smoke and not args.input:
        tables_file = Path(args.results).with_name("tables.json")
        tables_file.write_text(json.dumps(results, indent=1, ensure_ascii=False) + "\n")
        print(f"wrote {tables_file}")
        main_results = Path(args.results)
        if main_results.exists():
            report.Pages(json.loads(main_results.read_text()), args.out, args.results).write()
    if temporary:
        shutil.rmtree(folder)
    if failed:
        print("answers differ from census-sets | census's: " + ", ".join(failed))
        return 0 if args.input else 1
    print("every checked tool's answer equals census-sets | census's")
    return 0
