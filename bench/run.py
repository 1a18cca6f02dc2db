#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Times census against the tools people would otherwise use for the job.

Usage: bench/run.py [--census PATH] [--census-with PATH]
                    [--against PATH | --against-rev REV] [--runs N] [--timeout S]
                    [--inputs DIR] [--no-big] [--crafted-command CMD]
                    [--results FILE] [--out DIR] [--cpu N | --cpu all] [--smoke]

Makes the inputs (bench/make_inputs.py), times every tool on each as the
median of alternating runs, checks that each peer whose output can be compared
gives census's report, measures census's peak memory and the cost of a line
from two sizes of one input, and writes what it measured to --results as
JSON. bench/report.py then makes performance.md, throughput.dat and
throughput.png (with gnuplot) in --out (docs/ by default) from it; a smoke run
makes them too, to try the code, but writes neither them nor the results.

Commands run without a shell, pipelines as chained processes, each in the C
locale. A tool that is not installed is skipped, with a message naming its
Debian package; so are census's plain and widest variants when the build has
no tests/census_with. A run longer than --timeout is stopped, and the tool
is not run again on that input. Exits 1 when a report differs from
census's; a missed target is reported, not an error.

--against-rev REV builds census at REV and the working tree with their code
layout pinned (bench/build_pinned.sh) and times the two side by side.

Every tool runs on one core (--cpu, by default the last this process may
use), a pipeline's stages too: a process the scheduler moves between cores
of a virtual machine can take half as long again, and the peers' pipelines
get the one core census gets.
"""
import argparse
import functools
import json
import os
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "bench"), str(ROOT / "tests")]
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
import make_inputs  # noqa: E402
import report  # noqa: E402
from model import share_text  # noqa: E402

GNU_TIME = "/usr/bin/time"  # Debian time
ENV = dict(os.environ, LC_ALL="C")
PIN_FLAGS = ("-falign-loops=64", "-falign-functions=64")
BEFORE = "census (before)"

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


@dataclass(frozen=True)
class Program:
    """A program text in a command, shown by its name."""
    name: str


@dataclass
class Tool:
    name: str
    stages: list  # argv of each process of the pipeline; a Program stands for its text
    check: str = ""  # "report": prints census's report; "counts": counts per name
    framed: bool = True  # counts: its input still holds the two framing lines
    needs: tuple = ()
    display: list = None  # argv of each stage as the docs show it, when not the same

    def argvs(self):
        return [[PROGRAMS[a.name] if isinstance(a, Program) else a for a in stage] for stage in self.stages]

    def shown(self):
        """The command as the docs show it, programs by name."""
        def word(a):
            return f"'{a.name}'" if isinstance(a, Program) else shlex.quote(a)
        return " | ".join(" ".join(word(a) for a in stage) for stage in (self.display or self.stages))


@dataclass
class Census:
    """A census binary: what to run and how the docs name it."""
    path: str
    shown: str
    revision: str
    layout: dict  # pinned: whether loops and functions are aligned; flags


def peers(census, before, kind="one", variants=()):
    """The tools to time on one kind of input, those whose commands are here.

    kind: "one" (one data set, every peer), "many" (many data sets), or
    "few peers" (census, mawk + sort, sort | uniq -c and wc -l only).
    """
    tools = [Tool("census", [[census.path]], "report", display=[[census.shown]])]
    if before:
        tools.append(Tool(BEFORE, [[before.path]], "report", display=[[before.shown]]))
    for isa, path in variants:
        tools.append(Tool(f"census {isa}", [[path, isa]], "report", display=[[shown_path(path), isa]]))
    if kind == "many":
        tools.append(Tool("mawk", [["mawk", Program("AWK_MANY")]], "report", needs=("mawk",)))
    else:
        tools.append(Tool("mawk + sort", [["mawk", Program("AWK_ONE")], ["sort"]], "report", needs=("mawk", "sort")))
    few = kind == "few peers"
    if not few:
        tools.append(Tool("gawk", [["gawk", Program("GAWK")]], "report", needs=("gawk",)))
    # The count peers tally every set together; only one set's counts check.
    counts = "" if kind == "many" else "counts"
    tools.append(Tool("sort | uniq -c", [["sort"], ["uniq", "-c"]], counts, needs=("sort", "uniq")))
    if not few:
        tools.append(Tool("sort --parallel=1 | uniq -c", [["sort", "--parallel=1"], ["uniq", "-c"]], counts,
                          needs=("sort", "uniq")))
        # datamash refuses empty lines, so the framing (and separators) go first.
        drop = ["grep", "-v", "^$"] if kind == "many" else ["tail", "-n", "+3"]
        tools.append(Tool("datamash", [drop, ["datamash", "-s", "-g1", "count", "1"]], counts, framed=False,
                          needs=("datamash", drop[0])))
        tools.append(Tool("python", [[sys.executable, "-c", Program("PYTHON")]], "report",
                          display=[["python3", "-c", Program("PYTHON")]]))
    tools.append(Tool("wc -l", [["wc", "-l"]], needs=("wc",)))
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


class TimedOut(Exception):
    pass


def run_pipeline(argvs, path, capture=False, timeout=None):
    """Runs the chained processes on path as standard input: (seconds, stdout or None).

    No shell: each stage is started here, its input the file or the pipe
    from the stage before. Raises TimedOut, with every stage stopped, when
    the whole takes longer than timeout seconds. The waits block: a wait
    with a time limit would poll, and the polls' sleeps would be timed.
    """
    processes, stopped = [], threading.Event()

    def stop():
        stopped.set()
        for p in processes:
            p.kill()

    timer = threading.Timer(timeout, stop) if timeout else None
    with open(path, "rb") as data:
        if timer:
            timer.start()  # before the clock starts: starting a thread is not the tool's time
        start = time.perf_counter()
        source = data
        for i, argv in enumerate(argvs):
            last = i == len(argvs) - 1
            out = (subprocess.PIPE if capture else subprocess.DEVNULL) if last else subprocess.PIPE
            processes.append(subprocess.Popen(argv, stdin=source, stdout=out, env=ENV))
            if source is not data:
                source.close()  # the next stage holds it now; a stage that ends must see its reader go
            source = processes[-1].stdout
        output = processes[-1].stdout.read() if capture else None
        for p in processes:
            p.wait()
        seconds = time.perf_counter() - start
    if timer:
        timer.cancel()
    if capture:
        processes[-1].stdout.close()
    if stopped.is_set() and any(p.returncode == -signal.SIGKILL for p in processes):
        raise TimedOut()
    for argv, p in zip(argvs, processes):
        if p.returncode != 0:
            raise SystemExit(f"{argv[0]} failed on {path} (exit {p.returncode})")
    return seconds, output


def peak_kb(program, path, timeout=None):
    """program's peak resident memory in KB on path, from GNU time; None without it or past timeout.

    Not from wait4 here: a child exec'd from this process keeps this
    process's own high-water mark of memory as its floor.
    """
    if not present(GNU_TIME):
        return None
    with open(path, "rb") as data:
        try:
            done = subprocess.run([GNU_TIME, "-f", "%M", program], stdin=data, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
    if done.returncode != 0:
        raise SystemExit(f"{program} failed on {path}: {done.stderr.decode(errors='replace').strip()}")
    return int(done.stderr.split()[-1])


def least_peak_kb(program, path, runs=3):
    """The least of a few peaks: which shared pages are resident varies by a hundred KB."""
    peaks = [peak_kb(program, path) for _ in range(runs)]
    return None if None in peaks else min(peaks)


def measure(tools, path, runs, timeout, stopped=()):
    """Each tool's seconds per run, the runs alternating between tools.

    A tool stopped at the timeout is run no more on this input; its list
    ends with None. Those named in stopped were stopped already.
    """
    return measure_jobs([(t.name, t, path) for t in tools], runs, timeout, stopped)


def measure_jobs(jobs, runs, timeout, stopped=()):
    """measure for (key, tool, input) jobs: each key's seconds per run, a run of every job a round."""
    times = {key: [None] if key in stopped else [] for key, _, _ in jobs}
    for _ in range(runs):
        for key, t, path in jobs:
            if None in times[key]:
                continue
            try:
                times[key].append(run_pipeline(t.argvs(), path, timeout=timeout)[0])
            except TimedOut:
                times[key].append(None)
    return times


def measure_pair(tools, small, big, runs, timeout, stopped=()):
    """measure on two sizes of one input, each tool's run on the one next to its run on the other.

    Timings drift on this machine from minute to minute; runs far apart
    would put the drift into the slope between the two sizes.
    """
    jobs = [job for t in tools for job in (((t.name, "small"), t, small), ((t.name, "big"), t, big))]
    times = measure_jobs(jobs, runs, timeout, {(name, size) for name in stopped for size in ("small", "big")})
    return ({t.name: times[t.name, "small"] for t in tools}, {t.name: times[t.name, "big"] for t in tools})


def median_of(seconds):
    """The median of the runs, or None when one was stopped."""
    return None if not seconds or None in seconds else statistics.median(seconds)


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


def check_reports(tools, path, timeout):
    """census's report (None when it was stopped), the checked peers that differ, and those stopped."""
    try:
        want = run_pipeline(tools[0].argvs(), path, capture=True, timeout=timeout)[1]
    except TimedOut:
        return None, [], [t.name for t in tools[:1]]
    with open(path, "rb") as data:
        framing = [data.readline().rstrip(b"\n") for _ in range(2)]
    wrong, stopped = [], []
    for t in tools[1:]:
        if not t.check:
            continue
        try:
            out = run_pipeline(t.argvs(), path, capture=True, timeout=timeout)[1]
        except TimedOut:
            stopped.append(t.name)
            continue
        got = out if t.check == "report" else report_from_counts(counts_of(t, out), framing if t.framed else [])
        if got != want:
            wrong.append(t.name)
    return want, wrong, stopped


def names_in(report_bytes):
    """The distinct names of one data set's report."""
    return [line.rsplit(b" ", 1)[0] for line in report_bytes.split(b"\n")[:-1]]


def lines_in(path):
    """The names' lines of a one-set input: its lines less the two of framing."""
    count = 0
    with open(path, "rb") as data:
        while block := data.read(1 << 24):
            count += block.count(b"\n")
    return count - 2


def cmake_cache(binary):
    """The CMakeCache.txt of the build a binary is in (its folder or the one above), or None."""
    for folder in (Path(binary).parent, Path(binary).parent.parent):
        if (folder / "CMakeCache.txt").exists():
            return folder / "CMakeCache.txt"
    return None


def layout_of(binary):
    """Whether the build aligned loops and functions (pinned its code layout), from its CMake cache."""
    cache = cmake_cache(binary)
    if cache is None:
        return {"pinned": False, "flags": None}
    flags = ""
    for line in cache.read_text(errors="replace").splitlines():
        if line.startswith("CMAKE_CXX_FLAGS:"):
            flags = line.split("=", 1)[1]
    return {"pinned": all(f in flags.split() for f in PIN_FLAGS), "flags": flags}


def git(*args, cwd=ROOT):
    done = subprocess.run(["git", *args], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return done.stdout.strip() if done.returncode == 0 else ""


def revision_of(binary):
    """The revision a census was built from: bench/build_pinned.sh's note, or for a build of a work tree
    the last commit there that changed the code."""
    for folder in (Path(binary).parent, Path(binary).parent.parent):
        note = folder / "revision.txt"
        if note.exists():
            return note.read_text().strip()
    cache = cmake_cache(binary)
    source = None
    if cache is not None:
        for line in cache.read_text(errors="replace").splitlines():
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                source = line.split("=", 1)[1]
    if source is None or not Path(source).is_dir():
        return "unknown"
    head = git("log", "-1", "--format=%h", "--", "src", "CMakeLists.txt", cwd=source)  # not the bench's commits
    if not head:
        return "unknown"
    changed = git("status", "--porcelain", "--", "src", "CMakeLists.txt", cwd=source)
    return head + (" with changes to src/ or CMakeLists.txt" if changed else "")


def shown_path(arg):
    """arg relative to the repository when it is a path inside it; else only its last part."""
    try:
        return str(Path(arg).resolve().relative_to(ROOT))
    except (OSError, ValueError):
        return Path(arg).name


def census_of(path):
    if not os.access(path, os.X_OK):
        raise SystemExit(f"no census to run at {path}: build it first (cmake -B build && cmake --build build)")
    return Census(str(Path(path).resolve()), shown_path(path), revision_of(path), layout_of(path))


def build_pinned(rev, folder, tests=False):
    """Builds census at rev ("." for the working tree as it is) with its layout pinned; its path."""
    command = ["bash", str(ROOT / "bench" / "build_pinned.sh"), rev, str(folder)] + (["--tests"] if tests else [])
    print("$ " + " ".join(command[1:]), flush=True)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return folder / "census"


def variants(census_with):
    """(isa, census_with) for the plain variant and the widest this CPU has, or () with a message."""
    if not census_with or not os.access(census_with, os.X_OK):
        print(f"skipping the plain and widest variants: no census_with at {census_with} "
              "(configure the build with -DBUILD_TESTING=ON, or give --census-with)")
        return ()
    with tempfile.NamedTemporaryFile() as tiny:
        tiny.write(b"1\n\nHeron\n")
        tiny.flush()
        for isa in ("avx512", "avx2", "sse2"):
            with open(tiny.name, "rb") as data:
                status = subprocess.run([census_with, isa], stdin=data, stdout=subprocess.DEVNULL).returncode
            if status == 0:
                return (("plain", census_with), (isa, census_with))
            if status != 77:  # 77: not on this CPU
                raise SystemExit(f"{census_with} {isa} failed (exit {status})")
    print("skipping the widest variant: this CPU has none of avx512, avx2, sse2")
    return (("plain", census_with),)


# The inputs the variants are timed on, and those timed only to find the
# cost of a line.
VARIANT_CASES = ("few", "limit", "codes", "few x5", "limit x5")
CASE = {c.label: c for c in make_inputs.CASES}
SLOPE_OF = {big: CASE[small] for small, big in make_inputs.SLOPES}  # the larger input: the smaller


def tools_for(case, census, before, variant_tools):
    kind = {"small sets": "many"}.get(case.label, "one")
    if case.group != make_inputs.MAIN or case.label in SLOPE_OF:
        kind = "few peers"
    return peers(census, before, kind, variant_tools if case.label in VARIANT_CASES else ())


def command_line(argv):
    """The command as the docs show it: a path inside the repository relative to it, others by the option's
    kind of value (DIR, FILE or PATH), so that no path of this machine shows."""
    out, option = ["python3 bench/run.py"], None
    for arg in argv:
        if option is not None:
            out.append(shown_option_path(option, arg))
            option = None
        elif arg.split("=", 1)[0] in PATH_OPTIONS and "=" in arg:
            name, value = arg.split("=", 1)
            out.append(f"{name}={shown_option_path(name, value)}")
        elif arg.startswith("--crafted-command"):  # a command of its own, which may name paths
            out.append("--crafted-command" + ("=CMD" if "=" in arg else ""))
            option = "--crafted-command" if "=" not in arg else None
        else:
            out.append(shlex.quote(arg))
            option = arg if arg in PATH_OPTIONS else None
    return " ".join(out)


# Options whose value is a path, and what the docs show for one outside the repository.
PATH_OPTIONS = {"--census": "PATH", "--census-with": "PATH", "--against": "PATH", "--inputs": "DIR",
                "--results": "FILE", "--out": "DIR"}


def shown_option_path(option, value):
    if option == "--crafted-command":
        return "CMD"
    try:
        return str(Path(value).resolve().relative_to(ROOT))
    except ValueError:
        return PATH_OPTIONS[option]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--census", metavar="PATH", help="the census to time (default: build/census)")
    parser.add_argument("--census-with", metavar="PATH",
                        help="census_with, for the plain and widest variants (default: tests/census_with "
                             "in --census's build)")
    against = parser.add_mutually_exclusive_group()
    against.add_argument("--against", metavar="PATH",
                         help="an older census, timed beside it in the same runs as 'census (before)'")
    against.add_argument("--against-rev", metavar="REV",
                         help="build census at REV and the working tree, both with the code layout pinned "
                              "(in build-pinned/), and time them side by side")
    parser.add_argument("--runs", type=int, default=5, metavar="N", help="runs per tool and input (default: %(default)s)")
    parser.add_argument("--timeout", type=float, default=60, metavar="S",
                        help="seconds after which a run is stopped (default: %(default)s)")
    parser.add_argument("--smoke", action="store_true",
                        help="tiny inputs, one run, no big inputs, nothing written")
    parser.add_argument("--inputs", metavar="DIR",
                        help="folder for the inputs, kept (made when missing or stale; default: build-bench/inputs, "
                             "or a temporary folder for --smoke)")
    parser.add_argument("--no-big", dest="big", action="store_false", default=None,
                        help="leave out the 1 GB dump and the 5 M distinct names")
    parser.add_argument("--crafted-command", metavar="CMD",
                        help="make the crafted names with CMD COUNT SEED instead of bench/crafted.py")
    parser.add_argument("--only", metavar="WORDS",
                        help="time only the inputs whose label holds one of these comma-separated words "
                             "(e.g. crafted,few), and no sweep; writes the results only to --results if given, "
                             "and no docs")
    parser.add_argument("--results", metavar="FILE", help="where the JSON of results goes "
                                                          "(default: bench/results.json)")
    parser.add_argument("--out", metavar="DIR", default=str(ROOT / "docs"),
                        help="where performance.md and the throughput picture go (default: docs/)")
    parser.add_argument("--cpu", metavar="N", default=str(max(os.sched_getaffinity(0))),
                        help="the core every timed run is held to, or 'all' for none (default: %(default)s)")
    args = parser.parse_args()
    allowed = os.sched_getaffinity(0)
    cores = len(allowed)
    # Checked before the builds and the inputs, which take minutes.
    if args.cpu != "all" and (not args.cpu.isdigit() or int(args.cpu) not in allowed):
        raise SystemExit(f"--cpu {args.cpu}: not a core this process may use ({', '.join(map(str, sorted(allowed)))})")

    if args.against_rev:
        sha = git("rev-parse", "--short", args.against_rev + "^{commit}")
        if not sha:
            raise SystemExit(f"no revision {args.against_rev} in this repository")
        before = census_of(build_pinned(args.against_rev, ROOT / "build-pinned" / sha))
        if not args.census:
            args.census = str(build_pinned(".", ROOT / "build-pinned" / "tree", tests=True))
    else:
        before = census_of(args.against) if args.against else None
    census = census_of(args.census or ROOT / "build" / "census")
    for c, name in ((census, "census"), (before, BEFORE)):
        if c is not None:
            print(f"{name}: {c.shown} at {c.revision}, code layout {'pinned' if c.layout['pinned'] else 'not pinned'}")
    if before and not (census.layout["pinned"] and before.layout["pinned"]):
        print("the code layout is not pinned in both: a gain under 15 % may be where the loops landed "
              "(--against-rev builds both pinned)")
    census_with = args.census_with or str(Path(census.path).parent / "tests" / "census_with")
    variant_tools = variants(census_with)

    temporary = not args.inputs and args.smoke
    inputs = Path(tempfile.mkdtemp(prefix="census-bench-")) if temporary else Path(
        args.inputs or ROOT / "build-bench" / "inputs")
    groups = make_inputs.make(inputs, args.smoke, args.crafted_command, args.big)
    runs = 1 if args.smoke else args.runs
    # The builds and the inputs above use every core; the runs, one.
    if args.cpu != "all":
        os.sched_setaffinity(0, {int(args.cpu)})
    started = time.monotonic()

    cases, failed = [], []
    peers(census, before)  # says which tools are missing, once and first
    print(f"{'input':<16} {'tool':<28} {'median':>10} {'x census':>9}")
    only = [w.strip() for w in args.only.split(",")] if args.only else None
    for case in make_inputs.CASES:
        if groups[case.group] or (only and not any(w in case.label for w in only)):
            continue
        path = inputs / case.file
        tools = tools_for(case, census, before, variant_tools)
        want, wrong, stopped = check_reports(tools, path, args.timeout)
        failed += [f"{case.label}: {name}" for name in wrong]
        case_runs = min(runs, 3) if case.group == make_inputs.BIG else runs
        # What the check's run found too slow is not run again.
        small = SLOPE_OF.get(case.label)
        if small:  # a slope from two medians: more runs, for less noise
            beside, times = measure_pair(tools, inputs / small.file, path, 2 * case_runs - 1, args.timeout, stopped)
        else:
            times = measure(tools, path, case_runs, args.timeout, stopped)
        kb = {name: None if name in stopped else peak_kb(c.path, path, args.timeout)
              for name, c in (("census", census), (BEFORE, before)) if c}
        row = {"label": case.label, "what": case.what, "group": case.group, "lines": lines_in(path),
               "bytes": path.stat().st_size,
               "runs": times, "medians": {n: median_of(s) for n, s in times.items()}, "kb": kb,
               "tools": [t.name for t in tools], "wrong": wrong, "unchecked": stopped}
        if small:
            row["slope_from"] = {"label": small.label, "lines": lines_in(inputs / small.file),
                                 "medians": {n: median_of(s) for n, s in beside.items()}}
        if case.label in ("beyond", "5 M distinct") and want is not None:
            names = names_in(want)
            row["distinct"] = len(names)
            row["mean_name_bytes"] = sum(map(len, names)) / len(names)
        cases.append(row)
        for name, seconds in times.items():
            print(f"{case.label:<16} {name:<28} {report.seconds_text(seconds, args.timeout):>10} "
                  f"{report.ratio_text(seconds, times['census'], args.timeout):>9}", flush=True)
        print(f"{case.label:<16} peak memory: {report.memory_text(kb)}", flush=True)
    for label, why in groups.items():
        if why:
            print(f"not timed: the {label} inputs ({why})")

    memory = {"tiny": least_peak_kb(census.path, inputs / make_inputs.TINY),
              "few": least_peak_kb(census.path, inputs / "few.txt"),
              "few_x5": least_peak_kb(census.path, inputs / make_inputs.FEW_X5)}
    if memory["tiny"] is not None:
        print(f"census peak memory: {memory['tiny']} KB on one line, {memory['few']} KB on few, "
              f"{memory['few_x5']} KB on five times its lines")

    sweep = []
    for distinct in make_inputs.sweep(args.smoke) if not only else ():
        path = inputs / make_inputs.sweep_file(distinct)
        times = measure(peers(census, before), path, max(1, runs - 2), args.timeout)
        sweep.append({"distinct": distinct, "lines": lines_in(path),
                      "medians": {n: median_of(s) for n, s in times.items()}})
        print(f"sweep {distinct:>7} " + " ".join(f"{n}={report.seconds_text(s, args.timeout)}"
                                                 for n, s in times.items()), flush=True)

    results = {
        "version": 1,
        "command": command_line(sys.argv[1:]),
        "smoke": args.smoke,
        "date": time.strftime("%Y-%m-%d"),
        "cores": cores,
        "on_core": None if args.cpu == "all" else int(args.cpu),
        "cpu": platform_line(),
        "minutes": (time.monotonic() - started) / 60,
        "runs": runs,
        "timeout": args.timeout,
        "census": described(census),
        "before": described(before) if before else None,
        "variants": [isa for isa, _ in variant_tools],
        "groups": groups,
        "cases": cases,
        "slopes": slopes(cases),
        "memory": memory,
        "sweep": sweep,
        "tools": {"one": [tool_entry(t) for t in peers(census, before, "one", variant_tools)],
                  "many": [tool_entry(t) for t in peers(census, before, "many")]},
        "programs": PROGRAMS,
    }
    for s in results["slopes"]:
        print(f"per line, {s['small']} to {s['big']}: " +
              ", ".join(f"{n} {ns:.2f} ns" for n, ns in s["ns_per_line"].items()))
    # Smoke: the docs are made all the same, to try the code, but not written.
    docs = report.Docs(results)
    print(docs.targets_text())
    if not args.smoke and (args.results or not only):
        path = Path(args.results) if args.results else ROOT / "bench" / "results.json"
        path.write_text(json.dumps(results, indent=1, ensure_ascii=False) + "\n")
        print(f"wrote {path}")
    if not args.smoke and not only:
        docs.write(Path(args.out))

    if temporary:
        shutil.rmtree(inputs)
    if failed:
        print("reports differ from census's: " + ", ".join(failed))
        return 1
    print("every checked peer's report equals census's")
    return 0


def slopes(cases):
    """Nanoseconds a line from two sizes of one input, timed side by side, for each tool timed on both."""
    out = []
    for b in cases:
        if "slope_from" not in b:
            continue
        a = b["slope_from"]
        ns = {}
        for name, t_big in b["medians"].items():
            t_small = a["medians"].get(name)
            if t_big is not None and t_small is not None:
                ns[name] = (t_big - t_small) / (b["lines"] - a["lines"]) * 1e9
        out.append({"small": a["label"], "big": b["label"], "lines_small": a["lines"], "lines_big": b["lines"],
                    "ns_per_line": ns})
    return out


def described(c):
    """A census as the results keep it: no path of this machine."""
    return {"shown": c.shown, "revision": c.revision, "layout": c.layout}


def tool_entry(t):
    return {"name": t.name, "command": t.shown(), "check": t.check}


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
