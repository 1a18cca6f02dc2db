# SPDX-License-Identifier: ISC
"""How the benchmark runs a tool and times it: each process started here,
with no shell, its input file as standard input; the runs of several tools
alternating; the peak memory from GNU time; and the other load on the core
the runs are held to, which would make every time too long.
"""
import functools
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

GNU_TIME = "/usr/bin/time"  # Debian time
ENV = dict(os.environ, LC_ALL="C")

# The Debian package of each command the benchmark runs, for its message.
PACKAGES = {"mawk": "mawk", "gawk": "gawk", "datamash": "datamash", GNU_TIME: "time", "valgrind": "valgrind",
            "mlr": "miller", "cut": "coreutils", "node": "nodejs", "npm": "npm", "taskset": "util-linux",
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


class Failed(Exception):
    """A stage of a pipeline exited with a status other than 0; the text says which, and its last words."""


def run_pipeline(argvs, path, capture=False, timeout=None, inside=False):
    """Runs the chained processes on path as standard input: (seconds, stdout or None, start or None).

    No shell: each stage is started here, its input the file or the pipe
    from the stage before. The seconds are the wall time from the first
    start to the last exit; with inside, the tool's own figure for its work,
    and start its process's start, from the last line of its standard error
    ("start S query Q"). Raises TimedOut, with every stage stopped, when the
    whole takes longer than timeout seconds, and Failed when a stage fails.
    The waits block: a wait with a time limit would poll, and the polls'
    sleeps would be timed.
    """
    processes, stopped = [], threading.Event()

    def stop():
        stopped.set()
        for p in processes:
            p.kill()

    timer = threading.Timer(timeout, stop) if timeout else None
    errors = [tempfile.TemporaryFile() for _ in argvs]  # a file, not a pipe: no stage waits on its reader
    with open(path, "rb") as data:
        if timer:
            timer.start()  # before the clock starts: starting a thread is not the tool's time
        start = time.perf_counter()
        source = data
        for i, argv in enumerate(argvs):
            last = i == len(argvs) - 1
            out = (subprocess.PIPE if capture else subprocess.DEVNULL) if last else subprocess.PIPE
            processes.append(subprocess.Popen(argv, stdin=source, stdout=out, stderr=errors[i], env=ENV))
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
    said = []
    for e in errors:
        e.seek(0)
        said.append(e.read().decode(errors="replace"))
        e.close()
    if stopped.is_set() and any(p.returncode == -signal.SIGKILL for p in processes):
        raise TimedOut()
    for argv, p, words in zip(argvs, processes, said):
        if p.returncode != 0:
            raise Failed(f"{os.path.basename(argv[0])} failed on {path} (exit {p.returncode})"
                         + (f": {words.strip().splitlines()[-1]}" if words.strip() else ""))
    started = None
    if inside:
        words = said[-1].split()
        seconds, started = float(words[-1]), float(words[-3])
    return seconds, output, started


def check_each(tools, path, timeout, same):
    """Runs each checked tool on path once and asks same(tool, output) whether its answer is the reference's:
    (the tools that differ, those stopped, {those that failed: their message})."""
    wrong, stopped, failed = [], [], {}
    for t in tools:
        if not t.check:
            continue
        try:
            out = run_pipeline(t.argvs(path), path, capture=True, timeout=timeout, inside=t.inside)[1]
        except TimedOut:
            stopped.append(t.name)
            continue
        except Failed as error:
            failed[t.name] = str(error)
            continue
        if not same(t, out):
            wrong.append(t.name)
    return wrong, stopped, failed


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
                                  stderr=subprocess.PIPE, env=ENV)
        if done.returncode != 0:
            raise SystemExit(f"{program[0]} failed on {path}: {done.stderr.decode(errors='replace').strip()}")
        peaks.append(int(done.stderr.split()[-1]))
    return min(peaks)


def measure(jobs, runs, timeout, stopped=()):
    """Each (key, tool, path) job's seconds per run, a run of every job a round, so that drift falls on all;
    and for a tool that times itself, its process's starts.

    A job stopped at the timeout is run no more; its list ends with None.
    Those in stopped were stopped already (or failed).
    """
    times = {key: [None] if key in stopped else [] for key, _, _ in jobs}
    starts = {}
    for _ in range(runs):
        for key, tool, path in jobs:
            if None in times[key]:
                continue
            try:
                seconds, _, started = run_pipeline(tool.argvs(path), path, timeout=timeout, inside=tool.inside)
            except TimedOut:
                seconds, started = None, None
            times[key].append(seconds)
            if started is not None:
                starts.setdefault(key, []).append(started)
    return times, starts


def core_ticks(cpu):
    """A core's (busy, all) clock ticks since boot, from /proc/stat; None where there is none."""
    try:
        with open("/proc/stat") as stat:
            line = next((line for line in stat if line.startswith(f"cpu{cpu} ")), None)
    except OSError:
        return None
    if line is None:
        return None
    ticks = [int(t) for t in line.split()[1:9]]  # user nice system idle iowait irq softirq steal
    return sum(ticks) - ticks[3] - ticks[4], sum(ticks)


def other_load(cpu, seconds=0.5):
    """The share of the core's time that other work took while this process slept seconds on it; None
    where the system does not say (or cpu is None)."""
    if cpu is None:
        return None
    before = core_ticks(cpu)
    time.sleep(seconds)
    after = core_ticks(cpu)
    if before is None or after is None or after[1] == before[1]:
        return None
    return (after[0] - before[0]) / (after[1] - before[1])


BUSY = 0.05  # a mean other load past this makes the run's times too long to keep


class LoadWatch:
    """The other load on the timing core, sampled before each batch of timed runs: a core shared with a
    build or another benchmark makes every time too long, by up to several times. An idle core still
    shows a stray process now and then (up to a fifth of a sample), so the mean decides."""

    def __init__(self, cpu):
        self.cpu, self.samples = cpu, []

    def sample(self):
        time.sleep(0.3)  # what the runs just ended leave the kernel to do is theirs, not other work
        load = other_load(self.cpu)
        if load is not None:
            self.samples.append(load)
            if load > 0.25:
                print(f"warning: core {self.cpu} is {load:.0%} busy with other work: the times will be too "
                      "long (give an idle core with --cpu)", flush=True)

    def busy(self):
        """The message when the mean other load was past BUSY, else None."""
        load = self.summary()
        if load is None or load["mean"] <= BUSY:
            return None
        return (f"core {self.cpu} was {load['mean']:.0%} busy with other work on average: the times are too "
                "long to keep, and nothing was written (give an idle core with --cpu, or --busy-ok)")

    def summary(self):
        """{"mean": share, "most": share, "samples": n}, or None when nothing was sampled."""
        if not self.samples:
            return None
        return {"mean": sum(self.samples) / len(self.samples), "most": max(self.samples),
                "samples": len(self.samples)}
