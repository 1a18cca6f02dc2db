#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Writes the benchmark's pages from bench/run.py's results.

Usage: bench/report.py [--results FILE] [--out DIR]

Reads the JSON that bench/run.py wrote (bench/results.json by default) and
fills two templates with its figures: bench/notes.md, the developers' page
(targets, verdicts and notes), into results.md beside the results; and
bench/performance.md.in, the users' page, into --out (docs/ by default) as
performance.md, with throughput.dat and throughput.png (gnuplot). Run it
again after editing a template; run bench/run.py for new figures.

A template may hold, each replaced by this run's figures:
  {{setting}} {{targets}} {{builds}} {{kernels}} {{cachegrind}} {{pairs}}
  {{slopes}} {{peers}} {{users}} {{sweep}} {{tools}} {{tables}}
  {{machine}} {{load}} {{startup}}   a section: its text or table
  {{verdict INPUT: TARGET}}   Met, Missed or Not measured (TARGET as in inputs.py)
  {{ms INPUT: TOOL}}          the tool's median on the input, as "48 ms"
  {{ns INPUT: TOOL}}          nanoseconds a line, from INPUT to its larger copy
  {{ns ratio INPUT: A / B}}   A's nanoseconds a line over B's
  {{bytes a name INPUT}}      census's memory a distinct name past the name
  {{MB INPUT}}                census's peak memory on the input, as "2.8 MB"
  {{MB apart A: B}}           how far apart census's peaks on two inputs are, as "0.1 MB apart"
  {{instructions INPUT: TOOL}}  the tool's instructions a line under cachegrind
  {{date}} {{cpu}} {{runs}}   when, on what and how often the run timed
A figure the run did not measure reads "(not measured in this run)".
"""
import argparse
import json
import re
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))
sys.dont_write_bytecode = True
import inputs  # noqa: E402

BEFORE = "census (before)"
SETS = "census-sets | census"
# The users' page: the inputs users have, and the tools as a user would
# name them (awk sorts each data set itself on many of them).
USER_INPUTS = ["few", "realistic", "limit", "beyond", "small sets", "dump", "5 M distinct"]
USER_TOOLS = [("line ends", "line ends (floor)"), ("wc -l", "`wc -l`"), ("mawk + sort", "mawk + `sort`"),
              ("mawk", "mawk"), ("gawk", "GNU awk"), ("sort | uniq -c", "`sort | uniq -c`"), ("datamash", "datamash"),
              ("python", "Python `Counter`"), ("DuckDB, 1 thread", "DuckDB, 1 thread"),
              ("DuckDB, 4 threads", "DuckDB, 4 threads")]
DUCKDB = ("DuckDB, 1 thread", "DuckDB, 4 threads")
UNMEASURED = "(not measured in this run)"
EVENTS = [("Ir", "instructions"), ("D1mr", "D1 read misses"), ("D1mw", "D1 write misses"),
          ("DLmr", "LL read misses"), ("DLmw", "LL write misses")]


def median_of(runs):
    """The median of a tool's runs; None when one was stopped or there are none."""
    return None if not runs or None in runs else statistics.median(runs)


def seconds_text(runs, timeout):
    """A tool's median as the tables show it; runs is its list of runs."""
    if runs and None in runs:
        return f"> {timeout:g} s"
    seconds = median_of(runs)
    if seconds is None:
        return "—"
    if seconds < 0.1:
        return f"{seconds * 1000:.1f} ms"
    return f"{seconds * 1000:.0f} ms" if seconds < 10 else f"{seconds:.1f} s"


def ratio_text(runs, base_runs, timeout):
    """A tool's median over another's (census's), with a bound where one of them was stopped."""
    tool, base = median_of(runs), median_of(base_runs)
    if tool is not None and base is not None:
        return f"{tool / base:.2f}"
    if tool is not None and base_runs and None in base_runs:
        return f"< {tool / timeout:.3g}"
    if base is not None and runs and None in runs:
        return f"> {timeout / base:.3g}"
    return "—"


def count_text(n):
    """n with its thousands set apart by spaces: 48 000 000."""
    return f"{n:,}".replace(",", " ")


def figure_text(x):
    """x to three figures, a large one in whole units: 0.00416, 128, 1 768 699."""
    return f"{x:.3g}" if x < 1000 else count_text(round(x))


def cell(text):
    """text made safe for a Markdown table cell."""
    return str(text).replace("|", "\\|")


def table(head, rows, left=1):
    """A Markdown table: the first left columns to the left, the others (figures) to the right."""
    return ["| " + " | ".join(map(cell, head)) + " |", "|---" * left + "|---:" * (len(head) - left) + "|"] + \
        ["| " + " | ".join(map(cell, row)) + " |" for row in rows] + [""]


def verdict(ok):
    return {True: "met", False: "missed", None: "not measured"}[ok]


def per_line(case, tool, event):
    """cachegrind's count of event a line of the input (or of its cut), or None."""
    c = case["cachegrind"].get(tool) if case else None
    return None if c is None else c[event] / c["lines"]


class Pages:
    """The two pages of one run's results, made when built, written on asking."""

    def __init__(self, results, out=ROOT / "docs", results_file=ROOT / "bench" / "results.json"):
        self.r, self.out, self.results_file = results, Path(out), Path(results_file)
        self.by = {c["label"]: c for c in results["cases"]}
        self.timeout = results["timeout"]
        self.met = self.targets()
        self.sweep = [c for c in results["cases"] if inputs.BY_LABEL[c["label"]].group == "sweep"]
        self.plotted = [n for n in self.sweep[0]["runs"] if not n.startswith("census ")] if self.sweep else []
        self.picture = shutil.which("gnuplot") is not None
        if not self.picture:
            print("skipping the throughput picture: gnuplot not installed (Debian package gnuplot-nox)")
        self.developers = self.fill((ROOT / "bench" / "notes.md").read_text())
        self.users = self.fill((ROOT / "bench" / "performance.md.in").read_text())

    def median(self, label, tool):
        case = self.by.get(label)
        return median_of(case["runs"].get(tool)) if case else None

    def ms(self, label, tool):
        case = self.by.get(label)
        runs = case["runs"].get(tool) if case else None
        return seconds_text(runs, self.timeout) if runs else UNMEASURED

    def bytes_a_name(self, label):
        """census's bytes a distinct name past the name itself on a one-set input, over one line's peak; or None."""
        case, tiny = self.by.get(label), self.by.get("tiny")
        if not case or not tiny or None in (case["kb"].get("census"), tiny["kb"].get("census")) \
                or not case.get("distinct"):
            return None
        return (case["kb"]["census"] - tiny["kb"]["census"]) * 1024 / case["distinct"] - case["mean_name_bytes"]

    def ns(self, label, tool):
        """Nanoseconds a line from label to its larger copy, timed in the same runs; or None."""
        big = next((i for i in inputs.INPUTS if i.slope and i.twin == label), None)
        if big is None or big.label not in self.by or label not in self.by:
            return None
        a, b = self.median(label, tool), self.median(big.label, tool)
        lines = self.by[big.label]["lines"] - self.by[label]["lines"]
        return None if a is None or b is None else (b - a) / lines * 1e9

    def targets(self):
        """(input, target, figure, met) for each target of each input; met is None when not measured."""
        out = []
        for i in inputs.INPUTS:
            goals = dict(i.targets, **({i.twin: i.most} if i.most else {}))
            for key, most in goals.items():
                case = self.by.get(i.label)
                if key == "instructions":
                    figure = per_line(case, "census", "Ir")
                    out.append((i.label, f"under cachegrind ≤ {most} instructions a line", figure, most))
                elif key == "MB":
                    kb = case["kb"].get("census") if case else None
                    out.append((i.label, f"peak memory ≤ {most} MB", kb and kb / 1024, most))
                elif key == "bytes a name":
                    out.append((i.label, f"≤ {most} bytes a distinct name past the name", self.bytes_a_name(i.label),
                                most))
                elif key == i.twin:
                    a, b = self.median(i.label, "census"), self.median(key, "census")
                    out.append((i.label, f"census ≤ {most} × census on {key}", a and b and a / b, most))
                else:
                    a, b = self.median(i.label, "census"), self.median(i.label, key)
                    out.append((i.label, f"census ≤ {most} × {key}", a and b and a / b, most))
        return [(label, target, None if figure is None else figure_text(figure), None if figure is None else
                 figure <= most) for label, target, figure, most in out]

    def targets_text(self):
        smoke = " (smoke: tiny inputs, the figures mean nothing)" if self.r["smoke"] else ""
        return "targets" + smoke + ":\n" + "\n".join(f"  {label}: {target}: {figure or '—'}: {verdict(ok)}"
                                                       for label, target, figure, ok in self.met)

    def section_tables(self):
        """census-sets's figures on the tables, from bench/tables.json beside the results."""
        tables = self.results_file.with_name("tables.json")
        if not tables.exists():
            return ["Not measured yet: `python3 bench/run.py --tables` measures them."]
        t = json.loads(tables.read_text())
        lines = [f"Measured by `{t['command']}` on {t['date']} on {t['cpu']}, every program held to core "
                 f"{t['on_core']}, each time the median of {t['runs']} runs that alternate between the tools; a "
                 f"pipeline's programs share the core. {load_text(t.get('load'), t['on_core'])}", ""]
        lines += [f"- {c['label']}: {c['what']} ({c['bytes'] / 1e6:.0f} MB, {count_text(c['rows'])} rows kept)"
                  for c in t["cases"]]
        lines += [""] + tables_rows(t) + [""]
        start = duckdb_start(t["cases"])
        if start:
            lines += [f"DuckDB's figures are its query's alone, timed inside its process; the process's start (node, "
                      f"loading DuckDB, opening a database) took {start} more. "
                      + wide_text(t.get("wide_cpus"), t["on_core"]), ""]
        for c in t["cases"]:
            if c.get("instructions"):
                lines.append(f"On the {c['label']}, census-sets runs {c['instructions'] / c['bytes']:.1f} "
                             "instructions a byte (cachegrind), whatever the machine's load.")
        lines += ["", "Against the targets:", ""] + [f"- {v}" for v in tables_verdicts(t)]
        programs = {}
        for c in t["cases"]:
            for name, text in c.get("programs", {}).items():
                programs.setdefault(name, (c["label"], text))
        for name, (label, text) in programs.items():
            lines += ["", f"`{name}` (on the {label}):", "", "```", text, "```"]
        return lines

    def section_machine(self):
        r = self.r
        return [f"{r['cpu']}, {r['cores']} cores" + (f"; every timed run held to core {r['on_core']}"
                                                      if r["on_core"] is not None else "")]

    def section_load(self):
        return [load_text(self.r.get("load"), self.r["on_core"])]

    def section_startup(self):
        """Each tool's time on a one-line input: what starting it costs."""
        c = self.by.get("tiny")
        if not c:
            return [UNMEASURED]
        names = [n for n in c["runs"] if n == "census" or not n.startswith("census")]
        shown = dict(USER_TOOLS)
        out = ["On a one-line input, what starting each tool costs: " + ", ".join(
            f"{shown.get(n, n)} {seconds_text(c['runs'][n], self.timeout)}" for n in names) + "."]
        start = duckdb_start(self.r["cases"])
        if start:
            out.append(f"DuckDB's figures, here and above, are its query's alone, timed inside its process; the "
                       f"process's start (node, loading DuckDB, opening a database) took {start} more. "
                       + wide_text(self.r.get("wide_cpus"), self.r["on_core"]))
        return [" ".join(out)]

    def fill(self, text):
        """text with its {{...}} sections and figures from the results."""
        def figure(match):
            what = match.group(1).strip()
            if hasattr(self, "section_" + what):
                return "\n".join(getattr(self, "section_" + what)()).rstrip()
            if m := re.fullmatch(r"verdict (.+?): (.+)", what):
                for label, target, _, ok in self.met:
                    if label == m.group(1) and target.endswith(" " + m.group(2)):
                        return verdict(ok).capitalize()
                raise SystemExit(f"no target {{{{{what}}}}}")
            if m := re.fullmatch(r"ms (.+?): (.+)", what):
                return self.ms(m.group(1), m.group(2))
            if m := re.fullmatch(r"ns ratio (.+?): (.+) / (.+)", what):
                a, b = self.ns(m.group(1), m.group(2)), self.ns(m.group(1), m.group(3))
                return UNMEASURED if a is None or not b else f"{a / b:.1f} ×"
            if m := re.fullmatch(r"ns (.+?): (.+)", what):
                value = self.ns(m.group(1), m.group(2))
                return UNMEASURED if value is None else f"{value:.1f} ns"
            if m := re.fullmatch(r"bytes a name (.+)", what):
                value = self.bytes_a_name(m.group(1))
                return UNMEASURED if value is None else f"{value:.0f}"
            if m := re.fullmatch(r"instructions (.+?): (.+)", what):
                value = per_line(self.by.get(m.group(1)), m.group(2), "Ir")
                return UNMEASURED if value is None else f"{value:.0f}"
            if m := re.fullmatch(r"MB apart (.+?): (.+)", what):
                kb = [(self.by.get(label) or {}).get("kb", {}).get("census") for label in m.groups()]
                return UNMEASURED if None in kb else f"{abs(kb[0] - kb[1]) / 1024:.1f} MB apart"
            if m := re.fullmatch(r"MB (.+)", what):
                case = self.by.get(m.group(1))
                kb = case["kb"].get("census") if case else None
                return UNMEASURED if kb is None else f"{kb / 1024:.1f} MB"
            if what in ("date", "cpu", "runs"):
                return str(self.r[what])
            raise SystemExit(f"no such figure {{{{{what}}}}}")
        return re.sub(r"\{\{(.+?)\}\}", figure, text)

    def write(self):
        developers = self.results_file.with_suffix(".md")
        developers.write_text(self.developers)
        self.out.mkdir(parents=True, exist_ok=True)
        data = self.out / "throughput.dat"
        if self.sweep:
            data.write_text("# distinct " + " ".join(n.replace(" ", "_") for n in self.plotted) +
                            "  (ms per million lines)\n" + "".join(
                                f"{inputs.BY_LABEL[c['label']].args[0]} " + " ".join(
                                    "?" if self.median(c["label"], n) is None else
                                    f"{self.median(c['label'], n) * 1e9 / c['lines']:.1f}" for n in self.plotted) + "\n"
                                for c in self.sweep))
        if self.picture and self.sweep:
            plots = ", ".join(f"'{data}' using 1:{k + 2} with linespoints title '{n}'" for k, n in enumerate(self.plotted))
            subprocess.run(["gnuplot"], check=True, input=f"""set terminal png size 900,560
set output '{self.out / "throughput.png"}'
set datafile missing '?'
set logscale x
set logscale y
set xlabel 'distinct names in the data set'
set ylabel 'ms per million lines (log)'
set key outside right
set grid
plot {plots}
""".encode())
        (self.out / "performance.md").write_text(self.users)
        print(f"wrote {developers} and {self.out / 'performance.md'}")
        if self.out.resolve() == (ROOT / "docs").resolve():
            readme = ROOT / "README.md"
            text = readme.read_text()
            if README_FROM in text and README_TO in text:
                head, rest = text.split(README_FROM, 1)
                readme.write_text(head + README_FROM + "\n" + "\n".join(self.readme_lines()) + "\n" + README_TO
                                  + rest.split(README_TO, 1)[1])
                print(f"wrote {readme}'s figures")

    def readme_lines(self):
        """The README's table of census against the peers, and a line of the tables', from this run."""
        labels = ["few", "realistic", "limit", "codes", "genus", "beyond", "small sets", "dump", "5 M distinct",
                  "crafted 100 000"]
        columns = [("line ends", "line ends"), ("mawk + sort", "mawk + sort"), ("gawk", "gawk"),
                   ("sort | uniq -c", "`sort | uniq -c`"), ("python", "Python `Counter`"),
                   ("DuckDB, 1 thread", "DuckDB, 1 thread"), ("DuckDB, 4 threads", "DuckDB, 4 threads")]
        rows = []
        for label in labels:
            c = self.by.get(label)
            if not c:
                continue
            cells = [inputs.BY_LABEL[label].what, seconds_text(c["runs"]["census"], self.timeout)]
            for name, _ in columns:
                runs = c["runs"].get(name)
                if name == "mawk + sort" and runs is None and "mawk" in c["runs"]:
                    runs, name = c["runs"]["mawk"], "mawk"
                ratio = ratio_text(runs, c["runs"]["census"], self.timeout) if runs else None
                cells.append("" if ratio is None else f"{short(ratio)} ×" + (" (mawk alone)" if name == "mawk" else ""))
            rows.append(cells)
        r = self.r
        lines = table(["input", "census"] + [shown for _, shown in columns], rows)
        lines += [f"(Measured by `{r['command']}` on {r['date']} on {r['cpu']}, every run held to one core; a "
                  "pipeline's programs share it. DuckDB's times are its queries', without its process's start.)"]
        tables = self.results_file.with_name("tables.json")
        if tables.exists():
            t = json.loads(tables.read_text())
            by = {c["label"]: c for c in t["cases"]}
            said = []
            for label, what in (("export", "the 1 M-row CSV export"), ("tsv dump", "the 1 GB tab-separated dump")):
                c = by.get(label)
                if not c:
                    continue
                ours = c["runs"][SETS]

                def times(name):
                    return f"{short(ratio_text(c['runs'][name], ours, t.get('timeout', 60)))} ×"
                others = [f"{shown} {times(name)}" for name, shown in (
                    (SETS + " (before)", "the build before"), ("cut", "`cut`"), ("Miller", "Miller"),
                    ("Python csv + Counter", "Python's `csv`"), ("pandas", "pandas")) if name in c["runs"]]
                if all(name in c["runs"] for name in DUCKDB):
                    others.append(f"DuckDB {times(DUCKDB[0])} on one thread and {times(DUCKDB[1])} on four")
                said.append(f"on {what} `census-sets | census` takes {seconds_text(ours, t.get('timeout', 60))}, and "
                            + ", ".join(others))
            if said:
                lines += ["", "From a table (`python3 bench/run.py --tables`, " + t["date"] + "): "
                          + "; ".join(said) + "."]
        return lines

    def section_setting(self):
        r = self.r
        core = f", every timed run held to core {r['on_core']}" if r["on_core"] is not None else ""
        out = [f"Measured by `{r['command']}` on {r['cores']} cores ({r['cpu']}){core} on {r['date']}, in "
               f"{r['minutes']:.0f} minutes of timed runs. Each time is the median of {r['runs']} runs (3 on the dump "
               "and the 5 M distinct names) that alternate between the tools, an input beside its twin in the same "
               f"runs. A run longer than {self.timeout:g} s is stopped and the tool not run again on that input: "
               f"its figure reads \"> {self.timeout:g} s\".", ""]
        for name, b in r["builds"].items():
            out.append(f"- {name}: `{b['shown']}`, built at {b['revision']} as {b['type']} with "
                       + (f"`CMAKE_CXX_FLAGS={b['flags']}`" if b["flags"] else "no flags of its own") + ".")
        if r["kernels"]:
            out.append(f"- {', '.join(r['kernels'])}: `census_with ISA` of census's build, the kernels this CPU has.")
        if r["chosen"]:
            out.append(f"- census chooses {r['chosen']} on this CPU"
                       + (f", and {r['chosen_under_cachegrind']} under cachegrind." if r["chosen_under_cachegrind"]
                          else "."))
        if r["caches"] and any(c["cachegrind"] for c in r["cases"]):
            cut = [c["label"] for c in r["cases"] if c["lines"] > r["cachegrind_lines"]]
            out.append("- cachegrind (`--cache-sim=yes " + " ".join(r["caches"]) + "`: the L1 of a Zen 4 core and the "
                       "L3 of its CCD as last level) counts every build on every input"
                       + (f"; on {', '.join(cut)} only the first {count_text(r['cachegrind_lines'])} lines, as a full "
                          "run there would take minutes." if cut else "."))
        out.append("- " + load_text(r.get("load"), r["on_core"]))
        start = duckdb_start(r["cases"])
        if start:
            out.append(f"- DuckDB {r['versions'].get('DuckDB')} (`@duckdb/node-api`, node {r['versions'].get('node')}) "
                       f"times its query inside its process; its process's start took {start} more. "
                       + wide_text(r.get("wide_cpus"), r["on_core"]))
        return out

    def section_targets(self):
        return table(["input", "target", "figure", "met"],
                     [(label, target, figure or "—", verdict(ok) if ok else f"**{verdict(ok)}**")
                      for label, target, figure, ok in self.met], left=2)

    def builds(self):
        return [n for n in ("census", BEFORE, "census pinned", BEFORE + " pinned") if n in self.r["builds"]]

    def section_builds(self):
        names = self.builds()
        pairs = [(x, y) for x, y in (("census", BEFORE), ("census pinned", BEFORE + " pinned")) if {x, y} <= set(names)]
        head = ["input"] + names + [f"{x} ÷ {y}" for x, y in pairs] + [f"instructions a line, {n}" for n in names[:2]] \
            + [f"peak MB, {n}" for n in names[:2]]
        rows = []
        for c in self.r["cases"]:
            rows.append([c["label"]] + [seconds_text(c["runs"].get(n), self.timeout) for n in names]
                        + [ratio_text(c["runs"][x], c["runs"][y], self.timeout) for x, y in pairs]
                        + [figure_text(v) if (v := per_line(c, n, "Ir")) is not None else "—" for n in names[:2]]
                        + [f"{c['kb'][n] / 1024:.1f}" if c["kb"].get(n) else "—" for n in names[:2]])
        return table(head, rows)

    def section_kernels(self):
        names = self.r["kernels"]
        if not names:
            return ["Not measured: the build had no tests/census_with.", ""]
        chosen = f"census {self.r['chosen']}"
        head = ["input", "census"] + [n + (" (chosen)" if n == chosen else "") for n in names] + ["fastest", "chosen ÷ fastest"]
        rows = []
        for c in self.r["cases"]:
            medians = {n: median_of(c["runs"].get(n)) for n in names}
            fastest = min((n for n in names if medians[n] is not None), key=medians.get, default=None)
            rows.append([c["label"], seconds_text(c["runs"]["census"], self.timeout)]
                        + [seconds_text(c["runs"].get(n), self.timeout) for n in names]
                        + [fastest or "—", ratio_text(c["runs"].get(chosen), c["runs"].get(fastest), self.timeout)])
        return table(head, rows)

    def section_cachegrind(self):
        rows = []
        for c in self.r["cases"]:
            for name, counts in c["cachegrind"].items():
                if counts:
                    rows.append([c["label"], name] + [figure_text(counts[e] / counts["lines"]) for e, _ in EVENTS])
        if not rows:
            return ["Not measured: no valgrind, or --no-cachegrind.", ""]
        return ["Each a line of the input (of a one-line input, the whole run's)."] + [""] + \
            table(["input", "tool", "instructions"] + [what for _, what in EVENTS[1:]], rows, left=2)

    def section_pairs(self):
        rows = []
        for i in inputs.INPUTS:
            if i.twin and not i.slope and i.label in self.by and i.twin in self.by:
                a, b = self.by[i.label], self.by[i.twin]
                target = next(((t, ok) for label, t, _, ok in self.met if label == i.label and t.endswith(i.twin)), None)
                instructions = [per_line(a, n, "Ir") and per_line(b, n, "Ir") and per_line(a, n, "Ir") / per_line(b, n, "Ir")
                                for n in self.builds()[:2]]
                rows.append([i.label, i.twin, self.ms(i.label, "census"), self.ms(i.twin, "census"),
                             ratio_text(a["runs"]["census"], b["runs"]["census"], self.timeout),
                             f"≤ {i.most}: {verdict(target[1])}" if target else "",
                             ratio_text(a["runs"].get(BEFORE), b["runs"].get(BEFORE), self.timeout)]
                            + ["—" if v is None else f"{v:.2f}" for v in instructions])
        return table(["input", "twin", "census", "census on the twin", "÷", "target", f"÷ with {BEFORE}",
                      "÷ in instructions", f"÷ in instructions, {BEFORE}"], rows, left=2)

    def section_slopes(self):
        out = []
        for i in inputs.INPUTS:
            if i.slope and i.label in self.by and i.twin in self.by:
                names = [n for n in self.by[i.label]["runs"] if self.ns(i.twin, n) is not None]
                out += [f"{i.twin} ({count_text(self.by[i.twin]['lines'])} lines) to {i.label} "
                        f"({count_text(self.by[i.label]['lines'])} lines), in the same runs:", ""]
                out += table(["tool", "ns a line", "× census"],
                             [(n, f"{self.ns(i.twin, n):.2f}", f"{self.ns(i.twin, n) / self.ns(i.twin, 'census'):.2f}"
                               if self.ns(i.twin, "census") else "—") for n in names])
        return out

    def section_peers(self):
        cases = [c for c in self.r["cases"] if inputs.BY_LABEL[c["label"]].peers != "none"
                 and inputs.BY_LABEL[c["label"]].group != "sweep"]
        names = list(dict.fromkeys(t["name"] for t in self.r["tools"]["all"] + self.r["tools"]["many"]
                                   if any(t["name"] in c["runs"] for c in cases)))
        rows = [[f"{c['label']}: {inputs.BY_LABEL[c['label']].what}", seconds_text(c["runs"]["census"], self.timeout)]
                + [f"{seconds_text(c['runs'][n], self.timeout)} ({ratio_text(c['runs'][n], c['runs']['census'], self.timeout)} ×)"
                   if n in c["runs"] else "" for n in names] for c in cases]
        return ["Each peer's median, and in brackets as a multiple of census's."] + [""] + \
            table(["input", "census"] + names, rows)

    def section_users(self):
        """census against the tools on the inputs users have: each tool's time, and as a multiple of census's."""
        tools = [(name, shown) for name, shown in USER_TOOLS
                 if any(name in self.by[label]["runs"] for label in USER_INPUTS if label in self.by)]
        rows = []
        for label in USER_INPUTS:
            if label not in self.by:
                continue
            c = self.by[label]
            rows.append([inputs.BY_LABEL[label].what, seconds_text(c["runs"]["census"], self.timeout)]
                        + [f"{seconds_text(c['runs'][name], self.timeout)} "
                           f"({short(ratio_text(c['runs'][name], c['runs']['census'], self.timeout))} ×)"
                           if name in c["runs"] else "" for name, _ in tools])
        return ["Each tool's time, and in brackets as a multiple of census's: (6 ×) is six times as long. A blank "
                "is a tool not timed on that input.", ""] + table(["input", "census"] + [shown for _, shown in tools],
                                                                   rows)

    def section_sweep(self):
        if not self.sweep:
            return ["Not measured in this run."]
        return (["![throughput](throughput.png)", ""] if self.picture else []) + [
            "Milliseconds per million lines:", ""] + table(
            ["distinct"] + self.plotted, [[str(inputs.BY_LABEL[c["label"]].args[0])] + [
                "—" if self.median(c["label"], n) is None else f"{self.median(c['label'], n) * 1e9 / c['lines']:.0f}"
                for n in self.plotted] for c in self.sweep])

    def section_tools(self):
        """The tools' commands and the programs they run."""
        r = self.r
        many = {t["name"]: t for t in r["tools"]["many"]}
        rows = []
        for t in r["tools"]["all"]:
            other = many.pop(t["name"], None)
            on_many = "" if other is None else "the same" if other["command"] == t["command"] else f"`{other['command']}`"
            checked = t["check"] or "no"
            if other is not None and other["check"] != t["check"]:
                checked = f"{t['check'] or 'no'} on one set, {other['check'] or 'no'} on many"
            rows.append((t["name"], f"`{t['command']}`", on_many, checked))
        rows += [(t["name"], "", f"`{t['command']}`", t["check"] or "no") for t in many.values()]
        out = ["Each reads the input on standard input, in the C locale (`LC_ALL=C`), started without a shell: a "
               "pipeline is its processes chained by pipes. DuckDB reads it by its path instead (`@INPUT@` in its "
               "query), and its time is the query's: `bench/duckdb.js` takes node's clock before and after the "
               "statement, after node has started, loaded DuckDB and opened an in-memory database of that many "
               "threads. \"report\": its output must equal census's byte for byte; \"counts\": its counts per name, "
               "turned into shares, must give census's report (on one data set only: it tallies every set "
               "together).", ""] + table(["tool", "command on one data set", "on many",
                                                                    "checked"], rows, left=4)
        for k in r["programs"]:
            if any(f"'{k}'" in t["command"] for t in r["tools"]["all"] + r["tools"]["many"]):
                out += [f"`{k}`:", "", "```", r["programs"][k], "```", ""]
        return out



README_FROM = "<!-- bench/report.py writes the lines from here to the next such mark -->"
README_TO = "<!-- end of bench/report.py's lines -->"


def short(ratio):
    """A ratio's text to two figures: 15, 9.9, 0.30; a bound or a dash as it is."""
    try:
        x = float(ratio)
    except ValueError:
        return ratio
    return f"{x:.0f}" if x >= 10 else f"{x:.2g}" if x >= 1 else f"{x:.2f}"


def duckdb_start(cases):
    """The median of DuckDB's process starts over every input it ran on, as text; None where it did not run."""
    starts = [x for c in cases for name in DUCKDB for x in c.get("starts", {}).get(name, [])]
    return seconds_text(starts, 0) if starts else None


def wide_text(wide, core):
    """Where DuckDB's four threads ran."""
    if wide:
        return f"Its four threads had cores {wide}."
    return f"Its four threads shared core {core} with each other, as every tool's runs are held to one core."


def load_text(load, core):
    """The timing core's other load, as the pages say it."""
    if not load:
        return "The core's other load was not sampled."
    return (f"Sampled for half a second before each input, other work took {load['mean']:.1%} of core {core} "
            f"on average and {load['most']:.0%} at most.")


def tables_rows(results):
    """The tables' figures: a line of a Markdown table for each tool on each table."""
    rows = ["| table | tool | command | median | × census-sets \\| census | answer |", "|---|---|---|---:|---:|---|"]
    for case in results["cases"]:
        ours = median_of(case["runs"][SETS])
        for name, times in case["runs"].items():
            command = cell(case["commands"][name])
            checked = case.get("checked", {}).get(name)
            answer = ("differs" if name in case["wrong"] else "not checked: stopped" if name in case["unchecked"]
                      else "checked" if checked else "") if name != SETS else ""
            done = [t for t in times if t is not None]
            if not done:
                rows.append(f"| {case['label']} | {cell(name)} | `{command}` | stopped | | {answer} |")
                continue
            median = median_of(done)
            rows.append(f"| {case['label']} | {cell(name)} | `{command}` | {seconds_text(done, 0)} | "
                        f"{short(f'{median / ours:.2f}')} × | {answer} |")
        for name, message in case.get("failed", {}).items():
            rows.append(f"| {case['label']} | {cell(name)} | `{cell(case['commands'][name])}` | failed | | "
                        f"{cell(message)} |")
    return rows


def tables_verdicts(results):
    """Each target of the tables, met or missed, as a line."""
    lines = []
    for case in results["cases"]:
        runs = case["runs"]
        ours = median_of(runs[SETS])
        for tool, most in case["targets"].items():
            if tool == "MB":
                if case["kb"] is None:
                    continue
                allowed = most * case["kept_bytes"] + 16 * case["rows"]
                got = case["kb"] * 1024
                lines.append(f"{case['label']}: census-sets's peak {got / 1e6:.1f} MB, at most {most} × the "
                             f"{case['kept_bytes'] / 1e6:.1f} MB of kept cells + 16 B × {case['rows']} rows = "
                             f"{allowed / 1e6:.1f} MB: {'met' if got <= allowed else 'missed'}")
                continue
            done = [t for t in runs.get(tool, []) if t is not None]
            if not done or ours is None:
                continue
            theirs = median_of(done)
            lines.append(f"{case['label']}: census-sets | census {ours * 1000:.0f} ms, at most {most} × {tool}'s "
                         f"{theirs * 1000:.0f} ms = {most * theirs * 1000:.0f} ms: "
                         f"{'met' if ours <= most * theirs else 'missed'}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--results", metavar="FILE", default=str(ROOT / "bench" / "results.json"),
                        help="bench/run.py's results (default: %(default)s); the developers' page goes beside it")
    parser.add_argument("--out", metavar="DIR", default=str(ROOT / "docs"),
                        help="where the users' performance.md and throughput picture go (default: docs/)")
    args = parser.parse_args()
    pages = Pages(json.loads(Path(args.results).read_text()), args.out, args.results)
    print(pages.targets_text())
    pages.write()
    return 0


if __name__ == "__main__":
    sys.exit(main())
