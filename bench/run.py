#!/usr/bin/env python3
"""Times census against the tools people would otherwise use for the job.

Usage: bench/run.py [--census PATH] [--runs N] [--inputs DIR] [--out DIR] [--smoke]

Makes the inputs (bench/make_inputs.py), times every tool on each as the
median of alternating runs, checks that the peers that print a comparable
report print census's, and writes performance.md, throughput.dat and
throughput.png (with gnuplot) into --out (docs/ by default) unless --smoke
is given. A tool that is not installed is skipped, with a message.
"""
import argparse
import functools
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))
import make_inputs  # noqa: E402

GNU_TIME = "/usr/bin/time"  # Debian time

# One data set: tally every line after the two framing lines up to the first
# empty one, print "name share", and sort the report byte-wise.
AWK_ONE = r'''NR <= 2 { next }
$0 == "" { exit }
{ c[$0]++; t++ }
END { for (k in c) printf "%s %.4f\n", k, c[k] * 100 / t }'''

# Many data sets: the same, reported per data set, sorted in awk.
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


# The Debian package of each command the benchmark runs, for its message.
PACKAGES = {"mawk": "mawk", "gawk": "gawk", GNU_TIME: "time", "gnuplot": "gnuplot-nox",
            "sort": "coreutils", "uniq": "coreutils", "wc": "coreutils"}


@functools.cache
def present(command):
    """True when command is installed; once, a message when it is not."""
    if shutil.which(command) is None:
        print(f"skipping what needs {command}: not installed (Debian package {PACKAGES.get(command, '?')})")
        return False
    return True


def peers(census, many_sets):
    """The tools to time, name -> (shell command, report comparable?)."""
    tools = {"census": (census, True)}
    env = "LC_ALL=C"
    for awk in ("mawk", "gawk"):
        if present(awk):
            if many_sets:
                tools[awk] = (f"{env} {awk} '{AWK_MANY}'", True)
            else:
                tools[awk] = (f"{env} {awk} '{AWK_ONE}' | {env} sort", True)
    if present("sort") and present("uniq"):
        tools["sort|uniq"] = (f"{env} sort | {env} uniq -c", False)
    tools["python"] = (f"{sys.executable} -c '{PYTHON}'", True)
    if present("wc"):
        tools["wc -l"] = ("wc -l", False)
    return tools


def run_once(command, path):
    """Seconds that command took on path as its standard input."""
    with open(path, "rb") as data:
        start = time.perf_counter()
        subprocess.run(command, shell=True, stdin=data, stdout=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def output_of(command, path):
    with open(path, "rb") as data:
        return subprocess.run(command, shell=True, stdin=data, stdout=subprocess.PIPE, check=True).stdout


def peak_kb(census, path):
    """census's peak resident memory in KB, from GNU time; None without it.

    Not from wait4 here: a child exec'd from this process keeps this
    process's own high-water mark of memory as its floor.
    """
    if not present(GNU_TIME):
        return None
    with open(path, "rb") as data:
        done = subprocess.run([GNU_TIME, "-f", "%M", census], stdin=data, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=True)
    return int(done.stderr.split()[-1])


def measure(tools, path, runs):
    """Median seconds per tool, the runs alternating between tools."""
    times = {name: [] for name in tools}
    for _ in range(runs):
        for name, (command, _) in tools.items():
            times[name].append(run_once(command, path))
    return {name: statistics.median(t) for name, t in times.items()}


def check_reports(tools, path):
    """Names of the comparable peers whose report differs from census's."""
    want = output_of(tools["census"][0], path)
    return [name for name, (command, comparable) in tools.items()
            if comparable and name != "census" and output_of(command, path) != want]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--census", default=str(ROOT / "build" / "census"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--smoke", action="store_true", help="tiny inputs, one run, no files written")
    parser.add_argument("--inputs", metavar="DIR", help="folder for the inputs, kept (made when missing or stale)")
    parser.add_argument("--out", metavar="DIR", default=str(ROOT / "docs"),
                        help="where performance.md and the throughput picture go (default: docs/)")
    args = parser.parse_args()
    census = str(Path(args.census).resolve())

    inputs = Path(args.inputs) if args.inputs else Path(tempfile.mkdtemp(prefix="census-bench-"))
    if not make_inputs.is_made(inputs, args.smoke):
        print(f"making the inputs in {inputs}")
        make_inputs.make(inputs, args.smoke)
    runs = 1 if args.smoke else args.runs

    rows, failed = [], []
    print(f"{'input':<12} {'tool':<10} {'median':>10} {'x census':>9}")
    for label, file, what in make_inputs.CASES:
        path = inputs / file
        tools = peers(census, many_sets=(label == "small sets"))
        wrong = check_reports(tools, path)
        failed += [f"{label}: {name}" for name in wrong]
        medians = measure(tools, path, runs)
        kb = peak_kb(census, path)
        rows.append((label, what, medians, kb))
        for name, seconds in medians.items():
            print(f"{label:<12} {name:<10} {seconds * 1000:>8.1f}ms {seconds / medians['census']:>9.2f}")
        print(f"{label:<12} census peak memory {kb} KB")

    # Peak memory must not grow with the number of lines: five times few.txt.
    growth = (peak_kb(census, inputs / "few.txt"), peak_kb(census, inputs / make_inputs.FEW_X5))
    print(f"census peak memory: {growth[0]} KB on few, {growth[1]} KB on five times its lines")

    sweep = []
    if not args.smoke:
        for distinct in make_inputs.sweep():
            path = inputs / make_inputs.sweep_file(distinct)
            tools = peers(census, many_sets=False)
            sweep.append((distinct, measure(tools, path, max(1, runs - 2))))
            print(f"sweep {distinct:>7} " + " ".join(f"{n}={s * 1000:.0f}ms" for n, s in sweep[-1][1].items()))
        write_docs(Path(args.out), rows, sweep, runs, growth)

    if not args.inputs:
        shutil.rmtree(inputs)
    if failed:
        print("reports differ from census's: " + ", ".join(failed))
        return 1
    print("reports of awk and python equal census's")
    return 0


def write_docs(docs, rows, sweep, runs, growth):
    docs.mkdir(parents=True, exist_ok=True)
    names = list(sweep[0][1])
    data = docs / "throughput.dat"
    with open(data, "w") as f:
        f.write("# distinct " + " ".join(n.replace(" ", "_") for n in names) + "  (ms per million lines)\n")
        for distinct, medians in sweep:
            f.write(f"{distinct} " + " ".join(f"{medians[n] * 1000:.1f}" for n in names) + "\n")
    if present("gnuplot"):
        plots = ", ".join(f"'{data}' using 1:{i + 2} with linespoints title '{n}'" for i, n in enumerate(names))
        script = f"""set terminal png size 900,560
set output '{docs / "throughput.png"}'
set logscale x
set logscale y
set xlabel 'distinct names in the data set'
set ylabel 'ms per million lines (log)'
set key outside right
set grid
plot {plots}
"""
        subprocess.run(["gnuplot"], input=script.encode(), check=True)

    lines = ["# Performance", "", "## Targets", "", "| target | figure | met |", "|---|---:|:---:|"]
    lines += [f"| {t} | {v} | {'yes' if ok else '**no**'} |" for t, v, ok in targets(rows)]
    lines.append(f"| peak memory does not grow with lines | {growth[0]} KB on 2 M lines, "
                 f"{growth[1]} KB on 10 M | {'yes' if growth[1] <= growth[0] * 1.05 else '**no**'} |")
    notes = ROOT / "bench" / "notes.md"
    if notes.exists():
        lines += ["", notes.read_text().strip()]
    lines += ["", "## Figures", "",
             f"Measured by `python3 bench/run.py` on {os.cpu_count()} cores "
             f"({platform_line()}), on {time.strftime('%Y-%m-%d')}. Each figure is the median of "
             f"{runs} runs that alternate between the tools; the ratio is to census's median.", ""]
    for label, what, medians, kb in rows:
        lines += [f"### {label}: {what}", "", "| tool | median | × census |", "|---|---:|---:|"]
        for name, seconds in medians.items():
            lines.append(f"| {cell(name)} | {seconds * 1000:.1f} ms | {seconds / medians['census']:.2f} |")
        lines += ["", f"census peak memory: {kb} KB", ""]
    lines += ["## Throughput against distinct names", "", "![throughput](throughput.png)", "",
              "Milliseconds per million lines (`docs/throughput.dat`):", "",
              "| distinct | " + " | ".join(cell(n) for n in names) + " |", "|---" * (len(names) + 1) + "|"]
    for distinct, medians in sweep:
        lines.append(f"| {distinct} | " + " | ".join(f"{medians[n] * 1000:.0f}" for n in names) + " |")
    lines += ["", "Made with `python3 bench/make_inputs.py` (inside `bench/run.py`) and gnuplot."]
    (docs / "performance.md").write_text("\n".join(lines) + "\n")


def cell(text):
    """text made safe for a Markdown table cell."""
    return text.replace("|", "\\|")


def targets(rows):
    """(target, figure, met) for each target; awk is the faster of the awks."""
    by = {label: (medians, kb) for label, _, medians, kb in rows}

    def awk(medians):
        return min(medians[a] for a in ("mawk", "gawk") if a in medians)

    out = []
    for label, limit in (("few", 0.2), ("realistic", 0.5), ("limit", 1.5), ("beyond", 0.3)):
        medians, _ = by[label]
        ratio = medians["census"] / awk(medians)
        out.append((f"{label}: census ≤ {limit} × awk", f"{ratio:.2f}", ratio <= limit))
    medians, kb = by["few"]
    ratio = medians["census"] / medians["wc -l"]
    out.append(("few: census ≤ 4 × wc -l", f"{ratio:.1f}", ratio <= 4))
    out.append(("few: peak memory ≤ 8 MB", f"{kb / 1024:.1f} MB", kb <= 8 * 1024))
    return out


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
