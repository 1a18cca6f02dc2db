#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Times census against an older build of itself, its own kernels and the tools people would otherwise use.

Usage: bench/run.py [--census PATH] [--census-with PATH] [--against PATH | --against-rev REV] [--pinned]
                    [--runs N] [--timeout S] [--inputs DIR] [--only WORDS] [--no-big] [--no-cachegrind]
                    [--crafted-command CMD] [--results FILE] [--out DIR] [--cpu N | --cpu all] [--smoke]

Makes the inputs of bench/inputs.py that it times, counts census's
instructions and simulated cache misses on each under cachegrind, times
every tool on each as the median of alternating runs (an input beside its
twin in the same runs), checks that each peer whose output can be compared
gives census's report, measures census's peak memory, and writes what it
measured to --results as JSON and the pages from it (bench/report.py). A
smoke run makes tiny inputs, runs each tool once and writes nothing.

census is the one given, or with --against-rev the working tree built as
users build it (cmake -DCMAKE_BUILD_TYPE=Release); census (before) the one
given by --against, or REV built the same way. --pinned adds both built
with their loops and functions aligned to 64 bytes, as columns of their
own. Every kernel of census_with that this CPU has is a column too.

Commands run without a shell, pipelines as chained processes, each in the
C locale. A tool that is not installed is skipped, with a message naming
its Debian package. A run longer than --timeout is stopped, and the tool is
not run again on that input. Every timed run is held to one core (--cpu,
by default the last this process may use), a pipeline's stages too; the
builds and cachegrind use the other cores. Exits 1 when a report differs
from census's; a missed target is reported, not an error.
"""
import argparse
import concurrent.futures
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
sys.path[:0] = [str(ROOT / "bench"), str(ROOT / "tests" / "model")]
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
import inputs  # noqa: E402
import report  # noqa: E402
from model import share_text  # noqa: E402

GNU_TIME = "/usr/bin/time"  # Debian time
ENV = dict(os.environ, LC_ALL="C")
PIN_FLAGS = "-falign-loops=64 -falign-functions=64"
# The caches cachegrind simulates: this project's AMD EPYC (Zen 4) core's L1
# and the L3 of its CCD, the same on every machine, so that counts compare.
CACHES = ("--I1=32768,8,64", "--D1=32768,8,64", "--LL=33554432,16,64")
CACHEGRIND_LINES = 10_000_000  # a longer input is counted on a cut of its first lines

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

# census's report of a table, a data set a group in the order the groups
# come, as census-sets | census gives it, from Python's csv module and a
# Counter: the route a Python user would take. Its arguments name the
# columns of the name and the group.
PYTHON_CSV = r'''import csv, re, sys
from collections import Counter
sys.path.insert(0, sys.argv[3])
from model import share_text
name_column, group_column = sys.argv[1], sys.argv[2]
groups = {}
for row in csv.DictReader(open(sys.stdin.fileno(), encoding="utf-8-sig", newline="")):
    name = re.sub(r"\s*[\r\n]+\s*", " ", (row[name_column] or "").strip())
    group = re.sub(r"\s*[\r\n]+\s*", " ", (row[group_column] or "").strip())
    if name and group:
        groups.setdefault(group, Counter())[name.encode()] += 1
out = []
for tally in groups.values():
    total = sum(tally.values())
    out.append(b"".join(name + b" " + share_text(n, total) + b"\n" for name, n in sorted(tally.items())))
sys.stdout.buffer.write(b"\n".join(out))'''

PROGRAMS = {"AWK_ONE": AWK_ONE, "AWK_MANY": AWK_MANY, "GAWK": GAWK, "PYTHON": PYTHON, "PYTHON_CSV": PYTHON_CSV}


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
    display: list = None  # argv of each stage as the pages show it, when not the same
    build: dict = None  # a census: how it was built, for the pages

    def argvs(self):
        return [[PROGRAMS[a.name] if isinstance(a, Program) else a for a in stage] for stage in self.stages]

    def shown(self):
        """The command as the pages show it, programs by name."""
        def word(a):
            return f"'{a.name}'" if isinstance(a, Program) else shlex.quote(a)
        return " | ".join(" ".join(word(a) for a in stage) for stage in (self.display or self.stages))


def peers(kind):
    """The other tools timed on an input of a kind (all, many, few or none) whose commands are here."""
    if kind == "none":
        return []
    tools = []
    if kind == "many":
        tools.append(Tool("mawk", [["mawk", Program("AWK_MANY")]], "report", needs=("mawk",)))
    else:
        tools.append(Tool("mawk + sort", [["mawk", Program("AWK_ONE")], ["sort"]], "report", needs=("mawk", "sort")))
    if kind != "few":
        tools.append(Tool("gawk", [["gawk", Program("GAWK")]], "report", needs=("gawk",)))
    # The count peers tally every set together; only one set's counts check.
    counts = "" if kind == "many" else "counts"
    tools.append(Tool("sort | uniq -c", [["sort"], ["uniq", "-c"]], counts, needs=("sort", "uniq")))
    if kind != "few":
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
PACKAGES = {"mawk": "mawk", "gawk": "gawk", "datamash": "datamash", GNU_TIME: "time", "valgrind": "valgrind",
            "mlr": "miller", "cut": "coreutils",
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


def peak_kb(program, path, runs=3):
    """The least of a few peaks of program's resident memory in KB on path, from GNU time; None without it.

    Not from wait4 here: a child exec'd from this process keeps this
    process's own high-water mark of memory as its floor. The least, as
    which shared pages are resident varies by a hundred KB.
    """
    if not present(GNU_TIME):
        return None
    peaks = []
    for _ in range(runs):
        with open(path, "rb") as data:
            done = subprocess.run([GNU_TIME, "-f", "%M", *program], stdin=data, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise SystemExit(f"{program[0]} failed on {path}: {done.stderr.decode(errors='replace').strip()}")
        peaks.append(int(done.stderr.split()[-1]))
    return min(peaks)


def measure(jobs, runs, timeout, stopped=()):
    """Each (input, tool) job's seconds per run, a run of every job a round, so that drift falls on all.

    A job stopped at the timeout is run no more; its list ends with None.
    Those in stopped were stopped already.
    """
    times = {key: [None] if key in stopped else [] for key, _, _ in jobs}
    for _ in range(runs):
        for key, tool, path in jobs:
            if None in times[key]:
                continue
            try:
                times[key].append(run_pipeline(tool.argvs(), path, timeout=timeout)[0])
            except TimedOut:
                times[key].append(None)
    return times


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
    """census's report (None when it was stopped), the checked tools that differ, and those stopped."""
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


def lines_in(path):
    """The input's lines less the two of framing."""
    count = 0
    with open(path, "rb") as data:
        while block := data.read(1 << 24):
            count += block.count(b"\n")
    return count - 2


def git(*args, cwd=ROOT):
    try:
        done = subprocess.run(["git", *args], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    except FileNotFoundError:  # a tree unpacked from an archive, on a machine without git
        return ""
    return done.stdout.strip() if done.returncode == 0 else ""


def tree_revision(source):
    """The last commit of a work tree that changed the code (not the bench's), and whether it has changes since."""
    head = git("log", "-1", "--format=%h", "--", "src", "CMakeLists.txt", cwd=source) or "unknown"
    changed = git("status", "--porcelain", "--", "src", "CMakeLists.txt", cwd=source)
    return head + (" with changes to src/ or CMakeLists.txt" if changed else "")


def cache_entry(binary, name):
    """An entry of the CMake cache of the build a binary is in (its folder or the one above), or None."""
    for folder in (Path(binary).parent, Path(binary).parent.parent):
        if (folder / "CMakeCache.txt").exists():
            for line in (folder / "CMakeCache.txt").read_text(errors="replace").splitlines():
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1]
    return None


def build(rev, folder, flags="", tests=False):
    """census built at rev ("." for the working tree as it is) as users build it, flags added; its path."""
    folder = folder.resolve()
    note = folder / "revision.txt"
    if rev == ".":
        source, revision = ROOT, tree_revision(ROOT)
    else:
        revision = git("rev-parse", "--short", rev + "^{commit}")
        if not revision:
            raise SystemExit(f"no revision {rev} in this repository")
        if note.exists() and note.read_text().strip() == revision and (folder / "census").exists():
            return folder / "census"  # a commit's build, once made, stays what it was
        source = Path(tempfile.mkdtemp(prefix="census-source-"))  # the revision's files, nothing registered
        archive = subprocess.Popen(["git", "-C", str(ROOT), "archive", revision], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", str(source)], stdin=archive.stdout, check=True)
        archive.wait()
    if cache_entry(folder / "census", "CMAKE_HOME_DIRECTORY") not in (None, str(source)):
        shutil.rmtree(folder)  # a build of another tree is configured anew
    print(f"building census at {revision} in {shown_path(folder)}" + (f" with {flags}" if flags else ""), flush=True)
    quiet = {"check": True, "stdout": subprocess.DEVNULL}
    subprocess.run(["cmake", "-S", str(source), "-B", str(folder), "-DCMAKE_BUILD_TYPE=Release",
                    f"-DBUILD_TESTING={'ON' if tests else 'OFF'}", f"-DCMAKE_CXX_FLAGS={flags}"], **quiet)
    subprocess.run(["cmake", "--build", str(folder), "-j", str(len(os.sched_getaffinity(0))), "--target", "census",
                    *(["census_with"] if tests else [])], **quiet)
    if source != ROOT:
        shutil.rmtree(source)
    note.write_text(revision + "\n")
    return folder / "census"


def census_tool(name, path, argv=()):
    """A census binary as a tool, with how it was built."""
    if not os.access(path, os.X_OK):
        raise SystemExit(f"no census to run at {path}: build it first (cmake -B build && cmake --build build)")
    note = Path(path).parent / "revision.txt"
    source = cache_entry(path, "CMAKE_HOME_DIRECTORY")
    revision = note.read_text().strip() if note.exists() else tree_revision(source) if source else "unknown"
    built = {"revision": revision, "flags": cache_entry(path, "CMAKE_CXX_FLAGS"),
             "type": cache_entry(path, "CMAKE_BUILD_TYPE")}
    return Tool(name, [[str(path), *argv]], "report", display=[[shown_path(path), *argv]], build=built)


def kernels(census_with):
    """census_with as a tool for each instruction set this CPU has, and the one the program chooses (or None)."""
    if not census_with or not os.access(census_with, os.X_OK):
        print(f"skipping the kernels: no census_with at {census_with} "
              "(configure the build with -DBUILD_TESTING=ON, or give --census-with)")
        return [], None
    listed = subprocess.run([census_with, "sets"], stdout=subprocess.PIPE, text=True)
    tools = []
    for isa in listed.stdout.split():
        status = subprocess.run([census_with, isa], input=b"1\n\nHeron\n", stdout=subprocess.DEVNULL).returncode
        if status == 0:
            tools.append(census_tool(f"census {isa}", census_with, [isa]))
        elif status != 77:  # 77: not on this CPU
            raise SystemExit(f"{census_with} {isa} failed (exit {status})")
    chosen = subprocess.run([census_with, "chosen"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return tools, chosen.stdout.strip() if chosen.returncode == 0 else None


def shown_path(path):
    """path relative to the repository when inside it; else only its last part."""
    try:
        return str(Path(path).resolve().relative_to(ROOT))
    except ValueError:
        return Path(path).name


def cut(path, lines):
    """path itself, or beside it a cut of its first lines (made once) when it has more."""
    if lines_in(path) <= lines:
        return path
    short = path.with_name(f"cut_{lines}_{path.name}")
    if not short.exists() or short.stat().st_mtime < path.stat().st_mtime:
        with open(path, "rb") as data, open(str(short) + ".partial", "wb") as out:
            out.writelines(line for _, line in zip(range(lines + 2), data))
        Path(str(short) + ".partial").replace(short)
    return short


def cachegrind(tool, path, timeout):
    """cachegrind's counts for a census on path ({event: count, "lines": lines}); None when it cannot run there."""
    with tempfile.NamedTemporaryFile() as out, open(path, "rb") as data:
        try:
            done = subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=yes", *CACHES,
                                   f"--cachegrind-out-file={out.name}", *tool.argvs()[0]], stdin=data,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        if done.returncode == 77:  # a kernel valgrind's CPU lacks
            return None
        if done.returncode != 0:
            raise SystemExit(f"cachegrind of {tool.name} failed on {path}: {done.stderr.decode()[-500:]}")
        text = Path(out.name).read_text().splitlines()
    events = next(line for line in text if line.startswith("events:")).split()[1:]
    summary = next(line for line in text if line.startswith("summary:")).split()[1:]
    return dict(zip(events, map(int, summary)), lines=lines_in(path))


def command_line(argv):
    """The command as the pages show it: a path outside the repository as PATH, no path of this machine."""
    def shown(value):
        path = Path(value).resolve()
        return str(path.relative_to(ROOT)) if path.is_relative_to(ROOT) else "PATH"
    out, options = ["python3 bench/run.py"], {"--census", "--census-with", "--against", "--inputs", "--results", "--out"}
    for arg, before in zip(argv, [None] + argv):
        name, _, value = arg.partition("=")
        if before in options:
            out.append(shown(arg))
        elif name in options and value:
            out.append(f"{name}={shown(value)}")
        else:
            out.append("CMD" if before == "--crafted-command" else shlex.quote(arg))
    return " ".join(out)


def dump(results):
    """results as JSON, an input a line."""
    top = [f" {json.dumps(k)}: {json.dumps(v, ensure_ascii=False)}" for k, v in results.items() if k != "cases"]
    cases = ",\n".join("  " + json.dumps(c, ensure_ascii=False) for c in results["cases"])
    return "{\n" + ",\n".join(top) + ',\n "cases": [\n' + cases + "\n ]\n}\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--census", metavar="PATH", help="the census to time (default: build/census, or with "
                                                         "--against-rev the working tree built in build-bench/)")
    parser.add_argument("--census-with", metavar="PATH",
                        help="census_with, for the kernels (default: tests/census_with in --census's build)")
    against = parser.add_mutually_exclusive_group()
    against.add_argument("--against", metavar="PATH", help="an older census, timed beside it as census (before)")
    against.add_argument("--against-rev", metavar="REV",
                         help="build census at REV and the working tree as users build them (in build-bench/) "
                              "and time them side by side")
    parser.add_argument("--pinned", action="store_true",
                        help="also time the working tree (and REV) built with the code layout pinned")
    parser.add_argument("--runs", type=int, default=5, metavar="N", help="runs per tool and input (default: %(default)s)")
    parser.add_argument("--timeout", type=float, default=60, metavar="S",
                        help="seconds after which a run is stopped, five times as many under cachegrind "
                             "(default: %(default)s)")
    parser.add_argument("--smoke", action="store_true", help="tiny inputs, one run, no big inputs, nothing written")
    parser.add_argument("--inputs", metavar="DIR", help="folder for the inputs, kept (made when missing or stale; "
                                                        "default: build-bench/inputs, or a temporary folder for --smoke)")
    parser.add_argument("--only", metavar="WORDS", help="time only the inputs whose label holds one of these "
                                                        "comma-separated words or whose group is one (e.g. "
                                                        "few,shapes), and their twins")
    parser.add_argument("--no-big", dest="big", action="store_false", help="leave out the dump and the 5 M distinct names")
    parser.add_argument("--no-cachegrind", dest="cachegrind", action="store_false",
                        help="leave out cachegrind's counts")
    parser.add_argument("--crafted-command", metavar="CMD",
                        help="make the crafted names with CMD COUNT SEED instead of bench/crafted.cpp")
    parser.add_argument("--results", metavar="FILE", default=str(ROOT / "bench" / "results.json"),
                        help="where the JSON of results goes (default: bench/results.json)")
    parser.add_argument("--out", metavar="DIR", default=str(ROOT / "docs"),
                        help="where the users' performance.md and throughput picture go (default: docs/); "
                             "the developers' page goes beside --results")
    parser.add_argument("--cpu", metavar="N", default=str(max(os.sched_getaffinity(0))),
                        help="the core every timed run is held to, or 'all' for none (default: %(default)s)")
    parser.add_argument("--tables", action="store_true",
                        help="time census-sets | census on the tables of bench/inputs.py instead, beside Miller, "
                             "Python's csv module and cut, and write bench/tables.json")
    parser.add_argument("--sets", metavar="PATH", help="the census-sets to time with --tables "
                                                       "(default: build/census-sets)")
    args = parser.parse_args()
    allowed = os.sched_getaffinity(0)
    # Checked before the builds and the inputs, which take minutes.
    if args.cpu != "all" and (not args.cpu.isdigit() or int(args.cpu) not in allowed):
        raise SystemExit(f"--cpu {args.cpu}: not a core this process may use ({', '.join(map(str, sorted(allowed)))})")
    others = allowed - {int(args.cpu)} if args.cpu != "all" and len(allowed) > 1 else allowed
    os.sched_setaffinity(0, others)  # the builds and cachegrind keep off the timing core
    if args.tables:
        return tables_main(args)

    tools, out = [], ROOT / "build-bench"
    if args.against_rev:
        sha = git("rev-parse", "--short", args.against_rev + "^{commit}")
        args.census = args.census or build(".", out / "tree", tests=True)
        before = build(args.against_rev, out / (sha or args.against_rev))
        tools = [census_tool("census", args.census), census_tool(report.BEFORE, before)]
        if args.pinned:
            tools += [census_tool("census pinned", build(".", out / "tree-pinned", PIN_FLAGS)),
                      census_tool(report.BEFORE + " pinned", build(args.against_rev, out / f"{sha}-pinned", PIN_FLAGS))]
    else:
        tools = [census_tool("census", args.census or ROOT / "build" / "census")]
        tools += [census_tool(report.BEFORE, args.against)] if args.against else []
        tools += [census_tool("census pinned", build(".", out / "tree-pinned", PIN_FLAGS))] if args.pinned else []
    census_with = args.census_with or str(Path(tools[0].stages[0][0]).parent / "tests" / "census_with")
    kernel_tools, chosen = kernels(census_with)
    tools += kernel_tools
    for t in tools[:len(tools) - len(kernel_tools)]:
        print(f"{t.name}: {t.shown()} at {t.build['revision']}, {t.build['type']} with flags '{t.build['flags']}'")

    words = [w.strip() for w in args.only.split(",")] if args.only else None
    picked = [i for i in inputs.INPUTS if (i.smoke or not args.smoke) and (args.big or i.group != "big")
              and (not words or any(w in i.label or w == i.group for w in words))]
    picked += [inputs.BY_LABEL[i.twin] for i in picked if i.twin and inputs.BY_LABEL[i.twin] not in picked]
    picked += [inputs.BY_LABEL["tiny"]] if inputs.BY_LABEL["tiny"] not in picked else []  # memory's floor
    picked.sort(key=inputs.INPUTS.index)
    temporary = not args.inputs and args.smoke
    inputs.CRAFTED_COMMAND = args.crafted_command
    folder = inputs.make(Path(tempfile.mkdtemp(prefix="census-bench-")) if temporary else
                         Path(args.inputs or out / "inputs"), picked, args.smoke)

    counts = {}
    if args.cachegrind and present("valgrind"):
        # Counts do not drift: they run on the other cores, all at once, before the timed runs.
        counted = [t for t in tools if "pinned" not in t.name]
        with concurrent.futures.ThreadPoolExecutor(len(others)) as pool:
            for i in picked:
                path = cut(folder / i.file, CACHEGRIND_LINES)
                counts |= {(i.label, t.name): pool.submit(cachegrind, t, path, 5 * args.timeout) for t in counted}
        counts = {key: job.result() for key, job in counts.items()}
        print(f"cachegrind: {len(counts)} runs done", flush=True)
    chosen_there = subprocess.run(["valgrind", "-q", census_with, "chosen"], stdout=subprocess.PIPE, text=True,
                                  stderr=subprocess.DEVNULL).stdout.strip() if counts and chosen else None
    if args.cpu != "all":
        os.sched_setaffinity(0, {int(args.cpu)})
    started = time.monotonic()
    runs = 1 if args.smoke else args.runs

    cases, failed = [], []
    print(f"{'input':<18} {'tool':<28} {'median':>10} {'x census':>9}")
    for first in (i for i in picked if not i.twin):
        batch = [first] + [i for i in picked if i.twin == first.label]
        jobs, stopped, checked = [], set(), {}
        for i in batch:
            timed = tools + peers(i.peers)
            want, wrong, stopped_here = check_reports(timed, folder / i.file, args.timeout)
            failed += [f"{i.label}: {name}" for name in wrong]
            stopped |= {(i.label, name) for name in stopped_here}
            checked[i.label] = (want, wrong, stopped_here, timed)
            jobs += [((i.label, t.name), t, folder / i.file) for t in timed]
        times = measure(jobs, min(runs, 3) if first.group == "big" else runs, args.timeout, stopped)
        for i in batch:
            want, wrong, stopped_here, timed = checked[i.label]
            path = folder / i.file
            case = {"label": i.label, "lines": lines_in(path), "bytes": path.stat().st_size,
                    "runs": {t.name: times[i.label, t.name] for t in timed},
                    "kb": {t.name: None if t.name in stopped_here else peak_kb(t.argvs()[0], path)
                           for t in tools if t.name in ("census", report.BEFORE)},
                    "cachegrind": {name: c for (label, name), c in counts.items() if label == i.label},
                    "wrong": wrong, "unchecked": stopped_here}
            if "bytes a name" in i.targets and want is not None:
                names = [line.rsplit(b" ", 1)[0] for line in want.split(b"\n")[:-1]]
                case["distinct"], case["mean_name_bytes"] = len(names), sum(map(len, names)) / len(names)
            cases.append(case)
            for name, seconds in case["runs"].items():
                print(f"{i.label:<18} {name:<28} {report.seconds_text(seconds, args.timeout):>10} "
                      f"{report.ratio_text(seconds, case['runs']['census'], args.timeout):>9}", flush=True)

    results = {
        "command": command_line(sys.argv[1:]), "smoke": args.smoke, "date": time.strftime("%Y-%m-%d"),
        "cores": os.cpu_count(), "on_core": None if args.cpu == "all" else int(args.cpu), "cpu": platform_line(),
        "minutes": (time.monotonic() - started) / 60, "runs": runs, "timeout": args.timeout,
        "builds": {t.name: {"shown": t.shown(), **t.build} for t in tools if t not in kernel_tools},
        "kernels": [t.name for t in kernel_tools], "chosen": chosen, "chosen_under_cachegrind": chosen_there,
        "caches": CACHES, "cachegrind_lines": CACHEGRIND_LINES,
        "tools": {kind: [{"name": t.name, "command": t.shown(), "check": t.check} for t in peers(kind)]
                  for kind in ("all", "many")},
        "programs": PROGRAMS, "cases": cases,
    }
    pages = report.Pages(results, args.out, args.results)
    print(pages.targets_text())
    if not args.smoke:
        Path(args.results).write_text(dump(results))
        print(f"wrote {args.results}")
        pages.write()
    if temporary:
        shutil.rmtree(folder)
    if failed:
        print("reports differ from census's: " + ", ".join(failed))
        return 1
    print("every checked tool's report equals census's")
    return 0


def table_tools(table, sets, census):
    """census-sets | census and the peers a user of tables would take, on one table."""
    name, group = table.sets[table.sets.index("-n") + 1], table.sets[table.sets.index("-g") + 1]
    tools = [Tool("census-sets | census", [[str(sets), *table.sets], [str(census)]], "report",
                  display=[["census-sets", *table.sets], ["census"]]),
             Tool("cut " + table.cut[-1].split("f")[0] + "f", [["cut", *table.cut]], needs=("cut",),
                  display=[["cut", *table.cut]])]
    if table.label == "export":
        tools.append(Tool("Miller", [["mlr", "--icsv", "--opprint", "count-distinct", "-f", f"{group},{name}",
                                      "then", "fraction", "-f", "count", "-p", "-g", group]], needs=("mlr",)))
        tools.append(Tool("Python csv + Counter", [[sys.executable, "-c", Program("PYTHON_CSV"), name, group,
                                                     str(ROOT / "tests" / "model")]], "report",
                          display=[["python3", "-c", Program("PYTHON_CSV"), name, group, "tests/model"]]))
    tools[1].name = "cut -f" if "-d," not in table.cut else "cut -d,"
    return [t for t in tools if all(present(n) for n in t.needs)]


def kept_bytes(sets, table, path):
    """The bytes of the cells census-sets keeps, each row's name and group, and the rows it keeps:
    from its own output, which holds each kept row's name, and its groups file."""
    with tempfile.TemporaryDirectory() as folder:
        groups = Path(folder) / "groups"
        with open(path, "rb") as data:
            out = subprocess.run([str(sets), *table.sets, "-l", str(groups)], stdin=data, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, check=True).stdout
        lengths = [len(g) for g in groups.read_bytes().split(b"\n")[:-1]]
    kept, rows, at = 0, 0, 0
    for name in out.split(b"\n")[2:-1]:
        if not name:  # the line between two sets
            at += 1
            continue
        kept += len(name) + lengths[at]
        rows += 1
    return kept, rows


def tables_main(args):
    """Times census-sets | census against the tools for tables, checks its report against Python's csv
    module, measures its peak memory, and writes bench/tables.json and the users' page."""
    sets = Path(args.sets or ROOT / "build" / "census-sets")
    census = Path(args.census or ROOT / "build" / "census")
    for program in (sets, census):
        if not os.access(program, os.X_OK):
            raise SystemExit(f"no {program.name} at {program}: build it first (cmake -B build && cmake --build build)")
    temporary = not args.inputs and args.smoke
    folder = inputs.make_tables(Path(tempfile.mkdtemp(prefix="census-tables-")) if temporary else
                                Path(args.inputs or ROOT / "build-bench" / "tables"), args.smoke)
    if args.cpu != "all":
        os.sched_setaffinity(0, {int(args.cpu)})
    runs = 1 if args.smoke else args.runs
    cases, failed = [], []
    for table in inputs.TABLES:
        path = folder / table.file
        tools = table_tools(table, sets, census)
        want, wrong, stopped = check_reports(tools, path, args.timeout)
        failed += [f"{table.label}: {name}" for name in wrong]
        times = measure([((table.label, t.name), t, path) for t in tools], runs, args.timeout,
                        {(table.label, n) for n in stopped})
        kept, rows = kept_bytes(sets, table, path)
        instructions = None
        if table.label == "export" and present("valgrind") and not args.smoke:
            with tempfile.NamedTemporaryFile() as out, open(path, "rb") as data:
                subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no", f"--cachegrind-out-file={out.name}",
                                str(sets), *table.sets], stdin=data, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True)
                summary = next(line for line in Path(out.name).read_text().splitlines() if line.startswith("summary:"))
                instructions = int(summary.split()[1])
        case = {"label": table.label, "what": table.what, "bytes": path.stat().st_size, "rows": rows,
                "kept_bytes": kept, "kb": peak_kb([str(sets), *table.sets], path), "instructions": instructions,
                "runs": {t.name: times[table.label, t.name] for t in tools},
                "commands": {t.name: t.shown() for t in tools}, "wrong": wrong, "unchecked": stopped,
                "targets": table.targets}
        cases.append(case)
        ours = case["runs"]["census-sets | census"]
        for name, seconds in case["runs"].items():
            print(f"{table.label:<10} {name:<24} {report.seconds_text(seconds, args.timeout):>10} "
                  f"{report.ratio_text(seconds, ours, args.timeout):>9}", flush=True)
    results = {"command": command_line(sys.argv[1:]), "date": time.strftime("%Y-%m-%d"), "cpu": platform_line(),
               "on_core": None if args.cpu == "all" else int(args.cpu), "runs": runs, "cases": cases,
               "programs": {"PYTHON_CSV": PYTHON_CSV}}
    for line in report.tables_verdicts(results):
        print(line)
    if not args.smoke:
        tables_file = Path(args.results).with_name("tables.json")
        tables_file.write_text(json.dumps(results, indent=1, ensure_ascii=False) + "\n")
        print(f"wrote {tables_file}")
        main_results = Path(args.results)
        if main_results.exists():
            report.Pages(json.loads(main_results.read_text()), args.out, args.results).write()
    if temporary:
        shutil.rmtree(folder)
    if failed:
        print("reports differ from census-sets | census's: " + ", ".join(failed))
        return 1
    return 0


def platform_line():
    """The CPU's model name and its widest vectors."""
    try:
        info = Path("/proc/cpuinfo").read_text()
    except OSError:
        return "unknown processor"
    model = next((line.split(":", 1)[1].strip() for line in info.splitlines() if line.startswith("model name")),
                 "unknown processor")
    flags = next((line.split(":", 1)[1].split() for line in info.splitlines() if line.startswith("flags")), [])
    widest = next((name for flag, name in (("avx512bw", "AVX-512"), ("avx2", "AVX2"), ("sse2", "SSE2"))
                   if flag in flags), None)
    l2 = Path("/sys/devices/system/cpu/cpu0/cache/index2/size")
    return model + (f", {widest}" if widest else "") + (f", {l2.read_text().strip()}B of L2 a core" if l2.exists() else "")


if __name__ == "__main__":
    sys.exit(main())
