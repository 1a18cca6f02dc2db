#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Times census against the tools people would otherwise use for the job.

Usage: bench/run.py [--census PATH] [--against PATH] [--runs N] [--inputs DIR]
                    [--out DIR] [--smoke]

Makes the inputs (bench/make_inputs.py), times every tool on each as the
median of alternating runs, checks that each peer whose output can be compared
gives census's report, measures census's peak memory, computes the targets,
and writes performance.md, throughput.dat and throughput.png (with gnuplot)
into --out (docs/ by default) unless --smoke is given. Exits 1 when a report
differs from census's; a missed target is reported, not an error. A tool
that is not installed is skipped, with a message naming its Debian package.
"""
import argparse
import functools
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "bench"), str(ROOT / "tests")]
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
import make_inputs  # noqa: E402
from model import share_text  # noqa: E402

C = "LC_ALL=C"
GNU_TIME = "/usr/bin/time"  # Debian time

# One data set: tally every line after the two framing lines up to the first
# empty one and print "name share"; sort puts the report in byte order.
AWK_ONE = r'''NR <= 2 { next }
$0 == "" { exit }
{ c[$0]++; t++ }
END { for (k in c) printf "%s %.4f\n", k, c[k] * 100 / t }'''

# Any number of data sets, each reported in byte order sorted in awk (mawk
# has no sorted traversal; twenty names a set make an insertion sort cheap).
AWK_MANY = r'''NR == 1 { sets = $0 + 0; next }
NR == 2 { next }
$0 == "" { report(); next }
{ c[$0]++; t++ }
END { report() }
function report(   n, i, j, k, key) {
	if (done++ >= sets) exit
	n = 0
	for (k in c) key[++n] = k
	for (i = 2; i <= n; i++)
		for (j = i; j > 1 && key[j - 1] > key[j]; j--) { k = key[j]; key[j] = key[j - 1]; key[j - 1] = k }
	for (i = 1; i <= n; i++) printf "%s %.4f\n", key[i], c[key[i]] * 100 / t
	if (done < sets) print ""
	delete c; t = 0
}'''

# Any number of data sets, gawk traversing the tally in byte order itself.
GAWK = r'''BEGIN { PROCINFO["sorted_in"] = "@ind_str_asc" }
NR == 1 { sets = $0 + 0; next }
NR == 2 { next }
$0 == "" { report(); next }
{ c[$0]++; t++ }
END { report() }
function report(   k) {
	if (done++ >= sets) exit
	for (k in c) printf "%s %.4f\n", k, c[k] * 100 / t
	if (done < sets) print ""
	delete c; t = 0
}'''

PYTHON = r'''import sys
from collections import Counter
lines = sys.stdin.buffer.read().split(b"\n")
sets, rest = int(lines[0]), lines[2:]
out, at = [], 0
for s in range(sets):
    names = []
    while at < len(rest) and rest[at] != b"":
        names.append(rest[at]); at += 1
    at += 1
    tally = Counter(names)
    total = len(names)
    for name in sorted(tally):
        out.append(name + b" %.4f\n" % (tally[name] * 100 / total))
    if s < sets - 1:
        out.append(b"\n")
sys.stdout.buffer.write(b"".join(out))'''

PROGRAMS = {"AWK_ONE": AWK_ONE, "AWK_MANY": AWK_MANY, "GAWK": GAWK, "PYTHON": PYTHON}

BEFORE = "census (before)"


@dataclass
class Tool:
    name: str
    command: str  # for sh -c; {NAME} stands for PROGRAMS[NAME], quoted
    check: str = ""  # "report": prints census's report; "counts": counts per name
    framed: bool = True  # counts: its input still holds the two framing lines
    needs: tuple = ()
    display: str = ""  # the command as the docs show it, when not the same

    def shell(self):
        return self.command.format(**{k: shlex.quote(v) for k, v in PROGRAMS.items()})

    def shown(self):
        """The command as the docs show it, programs by name."""
        return (self.display or self.command).format(**{k: f"'{k}'" for k in PROGRAMS})


def peers(census, before, many_sets):
    """The tools to time on one kind of input, those whose commands are here."""
    tools = [Tool("census", shlex.quote(census), "report", display=shown_path(census))]
    if before:
        tools.append(Tool(BEFORE, shlex.quote(before), "report", display=shown_path(before)))
    if many_sets:
        tools.append(Tool("mawk", f"{C} mawk {{AWK_MANY}}", "report", needs=("mawk",)))
    else:
        tools.append(Tool("mawk + sort", f"{C} mawk {{AWK_ONE}} | {C} sort", "report", needs=("mawk", "sort")))
    tools.append(Tool("gawk", f"{C} gawk {{GAWK}}", "report", needs=("gawk",)))
    # The count peers tally every set together; only one set's counts check.
    counts = "" if many_sets else "counts"
    tools.append(Tool("sort | uniq -c", f"{C} sort | {C} uniq -c", counts, needs=("sort", "uniq")))
    tools.append(Tool("sort --parallel=1 | uniq -c", f"{C} sort --parallel=1 | {C} uniq -c", counts,
                      needs=("sort", "uniq")))
    # datamash refuses empty lines, so the framing (and separators) go first.
    drop = f"{C} grep -v '^$'" if many_sets else "tail -n +3"
    tools.append(Tool("datamash", f"{drop} | {C} datamash -s -g1 count 1", counts, framed=False,
                      needs=("datamash", "grep" if many_sets else "tail")))
    tools.append(Tool("python", f"{shlex.quote(sys.executable)} -c {{PYTHON}}", "report",
                      display="python3 -c {PYTHON}"))
    tools.append(Tool("wc -l", "wc -l", needs=("wc",)))
    return [t for t in tools if all(present(n) for n in t.needs)]


# The Debian package of each command the benchmark runs, for its message.
PACKAGES = {"mawk": "mawk", "gawk": "gawk", "datamash": "datamash", GNU_TIME: "time", "gnuplot": "gnuplot-nox",
            "sort": "coreutils", "uniq": "coreutils", "tail": "coreutils", "wc": "coreutils", "grep": "grep"}


@functools.cache
def present(command):
    """True when command is installed; once, a message when it is not."""
    if shutil.which(command) is None:
        print(f"skipping what needs {command}: not installed (Debian package {PACKAGES.get(command, '?')})")
        return False
    return True


def run_once(command, path):
    """Seconds that command took on path as its standard input."""
    with open(path, "rb") as data:
        start = time.perf_counter()
        subprocess.run(command, shell=True, stdin=data, stdout=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def output_of(command, path):
    with open(path, "rb") as data:
        return subprocess.run(command, shell=True, stdin=data, stdout=subprocess.PIPE, check=True).stdout


def peak_kb(program, path):
    """program's peak resident memory in KB on path, from GNU time; None without it.

    Not from wait4 here: a child exec'd from this process keeps this
    process's own high-water mark of memory as its floor.
    """
    if not present(GNU_TIME):
        return None
    with open(path, "rb") as data:
        done = subprocess.run([GNU_TIME, "-f", "%M", program], stdin=data, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise SystemExit(f"{program} failed on {path}: {done.stderr.decode(errors='replace').strip()}")
    return int(done.stderr.split()[-1])


def least_peak_kb(program, path, runs=3):
    """The least of a few peaks: which shared pages are resident varies by a hundred KB."""
    peaks = [peak_kb(program, path) for _ in range(runs)]
    return None if None in peaks else min(peaks)


def measure(tools, path, runs):
    """Median seconds per tool, the runs alternating between tools."""
    times = {t.name: [] for t in tools}
    for _ in range(runs):
        for t in tools:
            times[t.name].append(run_once(t.shell(), path))
    return {name: statistics.median(seconds) for name, seconds in times.items()}


@functools.cache
def share(tally, total):
    return share_text(tally, total)


def report_from_counts(counts, framing):
    """census's report of one data set from "count name" pairs."""
    tally = {}
    for count, name in counts:
        tally[name] = tally.get(name, 0) + count
    for name in framing:
        tally[name] -= 1
    tally = {name: n for name, n in tally.items() if n > 0}
    total = sum(tally.values())
    return b"".join(name + b" " + share(tally[name], total) + b"\n" for name in sorted(tally))


def counts_of(tool, out):
    """(count, name) pairs from uniq -c's or datamash's output."""
    pairs = []
    for line in out.split(b"\n")[:-1]:
        if tool.name == "datamash":
            name, count = line.rsplit(b"\t", 1)
        else:
            count, name = line.lstrip(b" ").split(b" ", 1)
        pairs.append((int(count), name))
    return pairs


def check_reports(tools, path):
    """census's report, and the names of the checked peers that differ from it."""
    want = output_of(tools[0].shell(), path)
    with open(path, "rb") as data:
        framing = [data.readline().rstrip(b"\n") for _ in range(2)]
    wrong = []
    for t in tools[1:]:
        if t.check == "report":
            got = output_of(t.shell(), path)
        elif t.check == "counts":
            got = report_from_counts(counts_of(t, output_of(t.shell(), path)), framing if t.framed else [])
        else:
            continue
        if got != want:
            wrong.append(t.name)
    return want, wrong


def names_in(report):
    """The distinct names of one data set's report."""
    return [line.rsplit(b" ", 1)[0] for line in report.split(b"\n")[:-1]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--census", default=str(ROOT / "build" / "census"),
                        help="the census to time (default: build/census)")
    parser.add_argument("--against", metavar="PATH",
                        help="an older census, timed beside it in the same runs as 'census (before)'")
    parser.add_argument("--runs", type=int, default=5, help="runs per tool and input (default: %(default)s)")
    parser.add_argument("--smoke", action="store_true", help="tiny inputs, one run, no files written")
    parser.add_argument("--inputs", metavar="DIR", help="folder for the inputs, kept (made when missing or stale)")
    parser.add_argument("--out", metavar="DIR", default=str(ROOT / "docs"),
                        help="where performance.md and the throughput picture go (default: docs/)")
    args = parser.parse_args()
    census = str(Path(args.census).resolve())
    before = str(Path(args.against).resolve()) if args.against else None
    for program in filter(None, (census, before)):
        if not os.access(program, os.X_OK):
            raise SystemExit(f"no census to run at {program}: build it first (cmake -B build && cmake --build build)")

    inputs = Path(args.inputs) if args.inputs else Path(tempfile.mkdtemp(prefix="census-bench-"))
    if not make_inputs.is_made(inputs, args.smoke):
        print(f"making the inputs in {inputs}")
        make_inputs.make(inputs, args.smoke)
    runs = 1 if args.smoke else args.runs
    started = time.monotonic()

    rows, failed = [], []
    peers(census, before, many_sets=True)  # says which tools are missing, once and first
    print(f"{'input':<12} {'tool':<28} {'median':>10} {'x census':>9}")
    for label, file, what in make_inputs.CASES:
        path = inputs / file
        tools = peers(census, before, many_sets=(label == "small sets"))
        report, wrong = check_reports(tools, path)
        failed += [f"{label}: {name}" for name in wrong]
        medians = measure(tools, path, runs)
        kb = {name: peak_kb(program, path) for name, program in (("census", census), (BEFORE, before)) if program}
        rows.append(Row(label, what, medians, kb, names_in(report) if label == "beyond" else None))
        for name, seconds in medians.items():
            print(f"{label:<12} {name:<28} {seconds * 1000:>8.1f}ms {seconds / medians['census']:>9.2f}")
        print(f"{label:<12} peak memory: {memory_text(kb)}")

    memory = Memory(*(least_peak_kb(census, inputs / f) for f in (make_inputs.TINY, "few.txt", make_inputs.FEW_X5)))
    if memory.tiny is not None:
        print(f"census peak memory: {memory.tiny} KB on one line, {memory.few} KB on few, "
              f"{memory.few_x5} KB on five times its lines")

    sweep = []
    for distinct in make_inputs.sweep(args.smoke):
        path = inputs / make_inputs.sweep_file(distinct)
        sweep.append((distinct, measure(peers(census, before, many_sets=False), path, max(1, runs - 2))))
        print(f"sweep {distinct:>7} " + " ".join(f"{n}={s * 1000:.0f}ms" for n, s in sweep[-1][1].items()))

    met = targets(rows, memory)
    print("targets" + (" (smoke: tiny inputs, the figures mean nothing)" if args.smoke else "") + ":")
    for label, target, figure, ok in met:
        print(f"  {label}: {target}: {figure}: {verdict(ok)}")
    # Smoke: the docs are made all the same, to try the code, but not written.
    docs = Docs(rows, sweep, runs, memory, met, peers(census, before, False), peers(census, before, True),
                time.monotonic() - started)
    if not args.smoke:
        docs.write(Path(args.out))

    if not args.inputs:
        shutil.rmtree(inputs)
    if failed:
        print("reports differ from census's: " + ", ".join(failed))
        return 1
    print("every checked peer's report equals census's")
    return 0


@dataclass
class Row:
    label: str
    what: str
    medians: dict  # tool -> median seconds
    kb: dict  # census and census (before) -> peak KB
    names: list = None  # beyond: its distinct names


@dataclass
class Memory:
    tiny: int  # peak KB on one line
    few: int  # on few.txt
    few_x5: int  # on five times its lines


WITHIN_LIMITS = ("few", "realistic", "limit", "codes", "genus", "small sets")

# (input, peer, most census's median may be as a multiple of the peer's)
TIME_TARGETS = [
    ("few", "mawk + sort", 0.15),
    ("few", "wc -l", 3),
    ("realistic", "mawk + sort", 0.2),
    ("limit", "mawk + sort", 0.35),
    ("codes", "mawk + sort", 0.35),
    ("beyond", "mawk + sort", 0.15),
    ("beyond", "sort | uniq -c", 0.55),
    ("small sets", "gawk", 0.12),
]


MEMORY_TARGETS = [
    ("memory within the limits", "peak ≤ 8 MB"),
    ("memory within the limits", "flat in line count"),
    ("memory beyond the limits", "≤ 48 bytes plus the name per distinct name"),
]


def targets(rows, memory):
    """(input, target, figure, met) for each target; met is None when not measured."""
    by = {row.label: row for row in rows}
    out = []
    for label, peer, most in TIME_TARGETS:
        medians = by[label].medians
        target = f"census ≤ {most} × {peer}"
        if peer in medians:
            ratio = medians["census"] / medians[peer]
            out.append((label, target, f"{ratio:.3g} ×", ratio <= most))
        else:
            out.append((label, target, f"{peer} not installed", None))

    if memory.tiny is None:
        return out + [(what, target, f"{GNU_TIME} not installed", None) for what, target in MEMORY_TARGETS]
    peak, where = max((by[label].kb["census"], label) for label in WITHIN_LIMITS)
    out.append((*MEMORY_TARGETS[0], f"{peak / 1024:.1f} MB at most ({where})", peak <= 8 * 1024))
    out.append((*MEMORY_TARGETS[1], f"{memory.few} KB on few, {memory.few_x5} KB on five times its lines",
                memory.few_x5 <= memory.few * 1.05))
    beyond = by["beyond"]
    mean = sum(map(len, beyond.names)) / len(beyond.names)
    extra = (beyond.kb["census"] - memory.tiny) * 1024 / len(beyond.names) - mean
    out.append((*MEMORY_TARGETS[2], f"{extra:.0f} bytes plus the name ((peak {beyond.kb['census']} KB − "
                f"{memory.tiny} KB on one line) ÷ {len(beyond.names)} names − their mean {mean:.1f} bytes)",
                extra <= 48))
    return out


def memory_text(kb):
    return ", ".join(f"{n} {k} KB" if k is not None else f"{n} not measured" for n, k in kb.items())


def verdict(ok):
    return {True: "met", False: "missed", None: "not measured"}[ok]


class Docs:
    """performance.md and throughput.dat of one run, made when built, written on asking."""

    def __init__(self, rows, sweep, runs, memory, met, one_set_tools, many_set_tools, seconds):
        self.names = list(sweep[0][1])
        self.sweep = sweep
        self.dat = "# distinct " + " ".join(n.replace(" ", "_") for n in self.names) + "  (ms per million lines)\n"
        self.dat += "".join(f"{distinct} " + " ".join(f"{medians[n] * 1000:.1f}" for n in self.names) + "\n"
                            for distinct, medians in sweep)
        self.picture = present("gnuplot")
        self.markdown = "\n".join(self.lines(rows, runs, met, one_set_tools, many_set_tools, seconds)) + "\n"

    def write(self, folder):
        folder.mkdir(parents=True, exist_ok=True)
        data = folder / "throughput.dat"
        data.write_text(self.dat)
        if self.picture:
            plots = ", ".join(f"'{data}' using 1:{i + 2} with linespoints title '{n}'"
                              for i, n in enumerate(self.names))
            script = f"""set terminal png size 900,560
set output '{folder / "throughput.png"}'
set logscale x
set logscale y
set xlabel 'distinct names in the data set'
set ylabel 'ms per million lines (log)'
set key outside right
set grid
plot {plots}
"""
            subprocess.run(["gnuplot"], input=script.encode(), check=True)
        (folder / "performance.md").write_text(self.markdown)
        print(f"wrote {folder / 'performance.md'}")

    def lines(self, rows, runs, met, one_set_tools, many_set_tools, seconds):
        command = " ".join(["python3 bench/run.py"] + [shlex.quote(shown_path(a)) for a in sys.argv[1:]])
        lines = ["# Performance", "",
                 "Generated by `python3 bench/run.py` (bench/run.py, from the inputs of bench/make_inputs.py "
                 "and the text of bench/notes.md); edit those and run it again rather than this file.", "",
                 "## Targets", "",
                 "Times are census's median as a multiple of the peer's, from the one run below.", "",
                 "| input | target | figure | met |", "|---|---|---:|:---:|"]
        lines += [f"| {label} | {cell(target)} | {cell(figure)} | {bold_unless_met(ok)} |"
                  for label, target, figure, ok in met]
        notes = ROOT / "bench" / "notes.md"
        if notes.exists():
            lines += ["", notes.read_text().strip()]
        lines += ["", "## Figures", "",
                  f"Measured by `{command}` on {len(os.sched_getaffinity(0))} cores ({platform_line()}) "
                  f"on {time.strftime('%Y-%m-%d')}, in {seconds / 60:.0f} minutes. Each figure is the median "
                  f"of {runs} runs that alternate between the tools; × census is the tool's median over "
                  "census's. The tools and their commands are listed below the figures.", ""]
        for row in rows:
            lines += [f"### {row.label}: {row.what}", "", "| tool | median | × census |", "|---|---:|---:|"]
            for name, median in row.medians.items():
                lines.append(f"| {cell(name)} | {median * 1000:.1f} ms | {median / row.medians['census']:.2f} |")
            lines += ["", f"Peak memory: {memory_text(row.kb)}.", ""]
        lines += ["## Throughput against distinct names", ""]
        if self.picture:
            lines += ["![throughput](throughput.png)", ""]
        lines += [f"Milliseconds per million lines, medians of {max(1, runs - 2)} runs (`throughput.dat`):", "",
                  "| distinct | " + " | ".join(cell(n) for n in self.names) + " |",
                  "|---" * (len(self.names) + 1) + "|"]
        for distinct, medians in self.sweep:
            lines.append(f"| {distinct} | " + " | ".join(f"{medians[n] * 1000:.0f}" for n in self.names) + " |")
        return lines + tools_section(one_set_tools, many_set_tools)


def tools_section(one_set_tools, many_set_tools):
    """The docs' list of the tools' commands and the programs they run."""
    lines = ["", "## The tools", "",
             "Each reads the input on standard input, in the C locale. \"report\": its output must equal "
             "census's byte for byte; \"counts\": its counts per name, turned into shares, must give "
             "census's report (on one data set only: it tallies every set together).", "",
             "| tool | command on one data set | on many | checked |", "|---|---|---|---|"]
    many = {t.name: t for t in many_set_tools}
    for t in one_set_tools:
        other = many.pop(t.name, None)
        if other is None:
            on_many, checked = "", t.check or "no"
        elif other.shown() == t.shown():
            on_many, checked = "the same", t.check or "no"
        else:
            on_many, checked = f"`{cell(other.shown())}`", t.check or "no"
        if other is not None and other.check != t.check:
            checked = f"{t.check or 'no'} on one set, {other.check or 'no'} on many"
        lines.append(f"| {cell(t.name)} | `{cell(t.shown())}` | {on_many} | {checked} |")
    for t in many.values():
        lines.append(f"| {cell(t.name)} | | `{cell(t.shown())}` | {t.check or 'no'} |")
    used = [k for k in PROGRAMS if any("{" + k + "}" in t.command for t in one_set_tools + many_set_tools)]
    for k in used:
        lines += ["", f"`{k}`:", "", "```", PROGRAMS[k], "```"]
    return lines


def shown_path(arg):
    """arg, relative to the repository when it is a path inside it."""
    try:
        return str(Path(arg).resolve().relative_to(ROOT))
    except (OSError, ValueError):
        return arg


def bold_unless_met(ok):
    return verdict(ok) if ok else f"**{verdict(ok)}**"


def cell(text):
    """text made safe for a Markdown table cell."""
    return text.replace("|", "\\|")


def platform_line():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


if __name__ == "__main__":
    sys.exit(main())
