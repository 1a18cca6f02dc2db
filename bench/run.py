#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Times census against an older build of itself, its own kernels and the tools people would otherwise use.

Usage: bench/run.py [--census PATH] [--census-with PATH] [--against PATH | --against-rev REV] [--pinned]
                    [--runs N] [--timeout S] [--inputs DIR] [--only WORDS] [--no-big] [--no-cachegrind]
                    [--crafted-command CMD] [--results FILE] [--out DIR] [--cpu N | --cpu all]
                    [--wide-cpus LIST] [--smoke]
       bench/run.py --input FILE [--census PATH] [--against PATH] [--runs N] [--cpu N]
       bench/run.py --tables [--sets PATH] [--census PATH] [--runs N] [--cpu N] [--smoke]
       bench/run.py --tables --input FILE [--runs N] [--cpu N] -- CENSUS-SETS-OPTIONS

Makes the inputs of bench/inputs.py that it times, counts census's
instructions and simulated cache misses on each under cachegrind, times
every tool on each as the median of alternating runs (an input beside its
twin in the same runs), checks that each peer whose output can be compared
gives census's report, measures census's peak memory, and writes what it
measured to --results as JSON and the pages from it (bench/report.py). A
smoke run makes tiny inputs, runs each tool once and writes nothing. With
--input, it times census and the peers on a file of census's input (or,
with --tables, census-sets | census and the peers on a table, census-sets's
options after --), prints the figures and writes nothing.

census is the one given, or with --against-rev the working tree built as
users build it (cmake -DCMAKE_BUILD_TYPE=Release); census (before) the one
given by --against, or REV built the same way. --pinned adds both built
with their loops and functions aligned to 64 bytes, as columns of their
own. Every kernel of census_with that this CPU has is a column too. The
peers are bench/peers.py's; DuckDB's Node.js package is installed by npm
into build-bench/duckdb when first needed, or skipped with a message.

Commands run without a shell, each exec'd with the input file as its
standard input, pipelines as chained processes, each in the C locale. A
tool that is not installed is skipped, with a message naming its Debian
package. A run longer than --timeout is stopped, and the tool is not run
again on that input. Every timed run is held to one core (--cpu, by default
the last this process may use), a pipeline's stages too, and DuckDB's four
threads unless --wide-cpus gives them cores; the builds and cachegrind use
the other cores. The core's other load is sampled before each input and
reported: a busy core makes every time too long. Exits 1 when a report
differs from census's (not with --input); a missed target is reported, not
an error.
"""
import argparse
import concurrent.futures
import functools
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "bench"), str(ROOT / "tests" / "model")]
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
import inputs  # noqa: E402
import peers  # noqa: E402
import report  # noqa: E402
import tables  # noqa: E402
from model import share_text  # noqa: E402
from peers import Tool, shown_path  # noqa: E402
from timing import LoadWatch, TimedOut, check_each, measure, peak_kb, present, run_pipeline  # noqa: E402

PIN_FLAGS = "-falign-loops=64 -falign-functions=64"
# The caches cachegrind simulates: this project's AMD EPYC (Zen 4) core's L1
# and the L3 of its CCD, the same on every machine, so that counts compare.
CACHES = ("--I1=32768,8,64", "--D1=32768,8,64", "--LL=33554432,16,64")
CACHEGRIND_LINES = 10_000_000  # a longer input is counted on a cut of its first lines
# The builds' jobs and cachegrind's runs at once, on the cores but the timing one: no more than 8, so
# that a machine shared with others' builds keeps some of its cores.
JOBS = min(8, max(1, len(os.sched_getaffinity(0)) - 1))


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
    """census's report (None when it was stopped), the checked tools that differ, those stopped, and
    those that failed (with their message)."""
    try:
        want = run_pipeline(tools[0].argvs(path), path, capture=True, timeout=timeout)[1]
    except TimedOut:
        return None, [], [t.name for t in tools[:1]], {}
    with open(path, "rb") as data:
        framing = [data.readline().rstrip(b"\n") for _ in range(2)]

    def same(t, out):
        return (out if t.check == "report" else report_from_counts(counts_of(t, out), framing if t.framed else [])) \
            == want
    return (want, *check_each(tools[1:], path, timeout, same))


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


def build(rev, folder, flags="", tests=False, sets=False):
    """census built at rev ("." for the working tree as it is) as users build it, flags added, with
    census_with (tests) and census-sets (sets) beside it when asked; census's path."""
    folder = folder.resolve()
    note = folder / "revision.txt"
    targets = ["census", *(["census_with"] if tests else []), *(["census-sets"] if sets else [])]
    if rev == ".":
        source, revision = ROOT, tree_revision(ROOT)
    else:
        revision = git("rev-parse", "--short", rev + "^{commit}")
        if not revision:
            raise SystemExit(f"no revision {rev} in this repository")
        if note.exists() and note.read_text().strip() == revision and (folder / "census").exists() and \
                (not sets or (folder / "census-sets").exists()) and (not tests or (folder / "tests" / "census_with").exists()):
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
    subprocess.run(["cmake", "--build", str(folder), "-j", str(JOBS), "--target", *targets], **quiet)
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
                                   f"--cachegrind-out-file={out.name}", *tool.argvs(path)[0]], stdin=data,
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



def options():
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
    parser.add_argument("--input", metavar="FILE",
                        help="time census and the peers on FILE alone (census's input; with --tables a table, "
                             "census-sets's options after --), print the figures and write nothing")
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
    parser.add_argument("--wide-cpus", metavar="LIST",
                        help="the cores DuckDB's four threads may use, as taskset -c takes them (e.g. 10-13; "
                             "default: the --cpu core alone)")
    parser.add_argument("--busy-ok", action="store_true",
                        help="write the results even when the timing core was busy with other work")
    parser.add_argument("--tables", action="store_true",
                        help="time census-sets | census on the tables of bench/inputs.py instead, beside cut, "
                             "Miller, Python's csv module, pandas and DuckDB, and write bench/tables.json")
    parser.add_argument("--sets", metavar="PATH", help="the census-sets to time with --tables "
                                                       "(default: build/census-sets)")
    parser.add_argument("options", nargs="*", metavar="CENSUS-SETS-OPTIONS",
                        help="with --tables --input: census-sets's options for the table, after --")
    return parser.parse_args()


def cores(text):
    """The cores a taskset -c list names (0-3,8)."""
    out = set()
    for part in text.split(","):
        low, _, high = part.partition("-")
        if not low.isdigit() or (high and not high.isdigit()):
            raise SystemExit(f"--wide-cpus {text}: not a list of cores (such as 10-13)")
        out |= set(range(int(low), int(high or low) + 1))
    return out


def main():
    args = options()
    allowed = os.sched_getaffinity(0)
    # Checked before the builds and the inputs, which take minutes.
    if args.cpu != "all" and (not args.cpu.isdigit() or int(args.cpu) not in allowed):
        raise SystemExit(f"--cpu {args.cpu}: not a core this process may use ({', '.join(map(str, sorted(allowed)))})")
    if args.wide_cpus and not cores(args.wide_cpus) <= allowed:
        raise SystemExit(f"--wide-cpus {args.wide_cpus}: not cores this process may use")
    if args.options and not (args.tables and args.input):
        raise SystemExit(f"{args.options[0]}: census-sets's options go after -- with --tables --input FILE")
    cpu = None if args.cpu == "all" else int(args.cpu)
    others = allowed - {cpu} if cpu is not None and len(allowed) > 1 else allowed
    os.sched_setaffinity(0, others)  # the builds and cachegrind keep off the timing core
    peers.WIDE_CPUS = args.wide_cpus
    args.shown_command, args.platform = command_line(sys.argv[1:]), platform_line()

    def on_timing_core():
        if cpu is not None:
            os.sched_setaffinity(0, {cpu})

    if args.tables:
        # The pipelines timed: the first is the one the peers are checked and measured against.
        if args.against_rev:
            out = ROOT / "build-bench"
            sha = git("rev-parse", "--short", args.against_rev + "^{commit}")
            tree = build(".", out / "tree", tests=True, sets=True).parent
            before = build(args.against_rev, out / (sha or args.against_rev), sets=True).parent
            pipelines = [(report.SETS, tree / "census-sets", tree / "census"),
                         (report.SETS + " (before)", before / "census-sets", before / "census")]
        elif args.against:
            raise SystemExit("--tables takes --against-rev REV, which builds census-sets too, not --against")
        else:
            pipelines = [(report.SETS, Path(args.sets or ROOT / "build" / "census-sets"),
                          Path(args.census or ROOT / "build" / "census"))]
        return tables.main(args, cpu, on_timing_core, pipelines)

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
    if args.input:
        return own_file(args, tools, on_timing_core, cpu)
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
    kinds = {i.label: peers.list_peers(i.peers) for i in picked}  # built and installed before the timed runs

    counts = {}
    if args.cachegrind and present("valgrind"):
        # Counts do not drift: they run on the other cores, all at once, before the timed runs.
        counted = [t for t in tools if "pinned" not in t.name]
        with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
            for i in picked:
                path = cut(folder / i.file, CACHEGRIND_LINES)
                counts |= {(i.label, t.name): pool.submit(cachegrind, t, path, 5 * args.timeout) for t in counted}
        counts = {key: job.result() for key, job in counts.items()}
        print(f"cachegrind: {len(counts)} runs done", flush=True)
    chosen_there = subprocess.run(["valgrind", "-q", census_with, "chosen"], stdout=subprocess.PIPE, text=True,
                                  stderr=subprocess.DEVNULL).stdout.strip() if counts and chosen else None
    on_timing_core()
    watch = LoadWatch(cpu)
    started = time.monotonic()
    runs = 1 if args.smoke else args.runs

    cases, failed = [], []
    print(f"{'input':<18} {'tool':<28} {'median':>10} {'x census':>9}")
    for first in (i for i in picked if not i.twin):
        batch = [first] + [i for i in picked if i.twin == first.label]
        jobs, stopped, checked = [], set(), {}
        for i in batch:
            timed = tools + kinds[i.label]
            want, wrong, stopped_here, broke = check_reports(timed, folder / i.file, args.timeout)
            failed += [f"{i.label}: {name}" for name in wrong] + [f"{i.label}: {m}" for m in broke.values()]
            stopped |= {(i.label, name) for name in stopped_here + list(broke)}
            checked[i.label] = (want, wrong, stopped_here, broke, timed)
            jobs += [((i.label, t.name), t, folder / i.file) for t in timed]
        watch.sample()
        times, starts = measure(jobs, min(runs, 3) if first.group == "big" else runs, args.timeout, stopped)
        for i in batch:
            want, wrong, stopped_here, broke, timed = checked[i.label]
            path = folder / i.file
            case = {"label": i.label, "lines": lines_in(path), "bytes": path.stat().st_size,
                    "runs": {t.name: times[i.label, t.name] for t in timed if t.name not in broke},
                    "starts": {t.name: starts[i.label, t.name] for t in timed if (i.label, t.name) in starts},
                    "kb": {t.name: None if t.name in stopped_here else peak_kb(t.argvs(path)[0], path)
                           for t in tools if t.name in ("census", report.BEFORE)},
                    "cachegrind": {name: c for (label, name), c in counts.items() if label == i.label},
                    "wrong": wrong, "unchecked": stopped_here, "failed": broke}
            if "bytes a name" in i.targets and want is not None:
                names = [line.rsplit(b" ", 1)[0] for line in want.split(b"\n")[:-1]]
                case["distinct"], case["mean_name_bytes"] = len(names), sum(map(len, names)) / len(names)
            cases.append(case)
            for name, seconds in case["runs"].items():
                print(f"{i.label:<18} {name:<28} {report.seconds_text(seconds, args.timeout):>10} "
                      f"{report.ratio_text(seconds, case['runs']['census'], args.timeout):>9}", flush=True)

    listed = {kind: peers.list_peers(kind) for kind in ("all", "few", "many")}
    results = {
        "command": args.shown_command, "smoke": args.smoke, "date": time.strftime("%Y-%m-%d"),
        "cores": os.cpu_count(), "on_core": cpu, "wide_cpus": args.wide_cpus, "cpu": args.platform,
        "minutes": (time.monotonic() - started) / 60, "runs": runs, "timeout": args.timeout, "load": watch.summary(),
        "builds": {t.name: {"shown": t.shown(), **t.build} for t in tools if t not in kernel_tools},
        "kernels": [t.name for t in kernel_tools], "chosen": chosen, "chosen_under_cachegrind": chosen_there,
        "caches": CACHES, "cachegrind_lines": CACHEGRIND_LINES, "versions": versions(),
        "tools": {kind: [{"name": t.name, "command": t.shown(), "check": t.check} for t in listed[kind]]
                  for kind in ("all", "many")},
        "programs": {k: v for kind in listed.values() for t in kind for k, v in t.programs().items()}, "cases": cases,
    }
    pages = report.Pages(results, args.out, args.results)
    print(pages.targets_text())
    load = watch.summary()
    if load:
        print(f"core {cpu}'s other load before each input: {load['mean']:.1%} on average, {load['most']:.0%} at most")
    if not args.smoke and watch.busy() and not args.busy_ok:
        print(watch.busy())
        return 1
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


def own_file(args, tools, on_timing_core, cpu):
    """Times census (and census (before)) and the peers on a user's file of census's input; prints, writes
    nothing. Its count says which peers: those of one data set, or of many."""
    path = Path(args.input)
    if not path.is_file():
        raise SystemExit(f"--input {args.input}: no such file")
    with open(path, "rb") as data:
        count = re.match(rb"\s*(?:\xef\xbb\xbf)?\s*([+-]?\d+)", data.read(4096))
    if count is None:
        raise SystemExit(f"{path}: does not begin with a count of data sets, as census's input does "
                         "(a table? bench/run.py --tables --input FILE -- -n NAME-COLUMN ...)")
    timed = tools + peers.list_peers("all" if int(count.group(1)) == 1 else "many")
    want, wrong, stopped, broke = check_reports(timed, path, args.timeout)
    for name, message in broke.items():
        print(f"{name}: {message}")
    on_timing_core()
    watch = LoadWatch(cpu)
    watch.sample()
    runs = 1 if args.smoke else args.runs
    jobs = [(t.name, t, path) for t in timed if t.name not in broke]
    times, starts = measure(jobs, runs, args.timeout, set(stopped))
    print(f"{path.name}: {lines_in(path) + 2} lines, {path.stat().st_size / 1e6:.1f} MB; medians of {runs} "
          f"alternating runs" + (f" on core {cpu}" if cpu is not None else ""))
    print(f"{'tool':<28} {'median':>10} {'x census':>9}  its report")
    for t in timed:
        if t.name in broke:
            continue
        said = ("differs from census's" if t.name in wrong else "not checked: stopped" if t.name in stopped else
                "census's" if t.check == "report" else "counts that give census's" if t.check else "")
        if t is tools[0]:
            said = ""
        print(f"{t.name:<28} {report.seconds_text(times[t.name], args.timeout):>10} "
              f"{report.ratio_text(times[t.name], times[tools[0].name], args.timeout):>9}  {said}")
    for name, started in starts.items():
        print(f"{name}: its process's start, not in its time: {report.seconds_text(started, args.timeout)}")
    return 0


def versions():
    """The peers' versions, for the pages."""
    def first_line(argv):
        try:
            done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        except OSError:
            return None
        return done.stdout.strip().splitlines()[0] if done.returncode == 0 and done.stdout.strip() else None
    return {"python": sys.version.split()[0], "DuckDB": peers.DUCKDB if peers.duckdb_modules() else None,
            "node": first_line(["node", "--version"]), "mawk": first_line(["mawk", "-W", "version"]),
            "gawk": first_line(["gawk", "--version"]), "sort": first_line(["sort", "--version"]),
            "datamash": first_line(["datamash", "--version"])}

def platform_line():
    """The machine as the pages name it: the CPU's model name, family and model, its widest vectors, its L2,
    and whether it is a virtual machine."""
    try:
        info = Path("/proc/cpuinfo").read_text()
    except OSError:
        return "an unknown processor"

    def field(name):
        return next((line.split(":", 1)[1].strip() for line in info.splitlines()
                     if line.split(":", 1)[0].strip() == name), None)
    flags = (field("flags") or "").split()
    widest = next((name for flag, name in (("avx512bw", "AVX-512"), ("avx2", "AVX2"), ("sse2", "SSE2"))
                   if flag in flags), None)
    family = f" (CPU family {field('cpu family')}, model {field('model')})" if field("cpu family") else ""
    l2 = Path("/sys/devices/system/cpu/cpu0/cache/index2/size")
    return ((field("model name") or "an unknown processor") + family + (f", {widest}" if widest else "")
            + (f", {l2.read_text().strip()}B of L2 a core" if l2.exists() else "")
            + (", a virtual machine" if "hypervisor" in flags else ""))


if __name__ == "__main__":
    sys.exit(main())
