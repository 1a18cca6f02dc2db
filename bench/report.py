#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Makes docs/performance.md, bench/figures.md and the throughput picture from bench/run.py's results.

Usage: bench/report.py [--results FILE] [--out DIR] [--figures FILE]

Reads the JSON that bench/run.py wrote (bench/results.json by default) and
writes performance.md, the users' page, with throughput.dat and
throughput.png (with gnuplot) into --out (docs/ by default); and the
developers' page, the targets, bench/notes.md with its figures filled in
from the results, and every figure, to --figures (bench/figures.md by
default). Run it again after editing notes.md; run bench/run.py for new
figures.

notes.md may hold these, replaced by this run's figures:
  {{verdict INPUT: PEER}}     Met, Missed or Not measured: the target against PEER
  {{ms INPUT: TOOL}}          the tool's median on the input, as "48 ms"
  {{ns INPUT: TOOL}}          nanoseconds a line, the slope from INPUT to its
                              larger copy (few to few x5, limit to limit x5)
  {{ns ratio INPUT: A / B}}   A's nanoseconds a line over B's
  {{bytes a name INPUT}}      census's memory per distinct name on INPUT, past
                              the name's own bytes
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
NOTES = ROOT / "bench" / "notes.md"
# The users' page: the inputs, the tools as a user would run them, and the
# tools' names there.
USER_INPUTS = ["few", "realistic", "limit", "beyond", "small sets", "dump", "5 M distinct"]
USER_TOOLS = [("wc -l", "`wc -l`"), ("mawk + sort", "awk (mawk) + `sort`"), ("gawk", "GNU awk"),
              ("sort | uniq -c", "`sort \\| uniq -c`"), ("datamash", "datamash"), ("python", "Python `Counter`")]
UNPLOTTED = ("census (before)", "sort --parallel=1 | uniq -c")
BEFORE = "census (before)"
UNMEASURED = "(not measured in this run)"
TRUSTED_GAIN = 0.15  # a smaller gain between unpinned builds may be where the loops landed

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


def median_of(runs):
    """The median of a tool's runs; None when one was stopped or there are none."""
    if runs is None or not runs or None in runs:
        return None
    return statistics.median(runs)


def stopped(runs):
    return runs is not None and None in runs


def seconds_text(runs, timeout):
    """A tool's median as the tables show it; runs is its list of runs, or a median."""
    if isinstance(runs, list) and stopped(runs):
        return f"> {timeout:g} s"
    seconds = median_of(runs) if isinstance(runs, list) else runs
    if seconds is None:
        return "—"
    if seconds < 0.1:
        return f"{seconds * 1000:.1f} ms"
    return f"{seconds * 1000:.0f} ms" if seconds < 10 else f"{seconds:.1f} s"


def count_text(n):
    """n with its thousands set apart by spaces: 48 000 000."""
    return f"{n:,}".replace(",", " ")


def bound_text(x):
    return f"{x:.3g}" if x < 1000 else count_text(round(x))


def ratio_text(runs, census_runs, timeout):
    """A tool's median over census's, with a bound where one of them was stopped."""
    tool, census = median_of(runs), median_of(census_runs)
    if tool is not None and census is not None:
        return f"{tool / census:.2f}"
    if tool is not None and stopped(census_runs):
        return f"< {bound_text(tool / timeout)}"
    if census is not None and stopped(runs):
        return f"> {bound_text(timeout / census)}"
    return "—"


def memory_text(kb):
    return ", ".join(f"{n} {k} KB" if k is not None else f"{n} not measured" for n, k in kb.items())


def verdict(ok):
    return {True: "met", False: "missed", None: "not measured"}[ok]


def bold_unless_met(ok):
    return verdict(ok) if ok else f"**{verdict(ok)}**"


def cell(text):
    """text made safe for a Markdown table cell."""
    return text.replace("|", "\\|")


def bytes_a_name(results, label):
    """census's bytes per distinct name past the name itself on a one-set input, or None."""
    case = by_label(results).get(label)
    tiny = results["memory"]["tiny"]
    if case is None or tiny is None or case["kb"].get("census") is None or not case.get("distinct"):
        return None
    return (case["kb"]["census"] - tiny) * 1024 / case["distinct"] - case["mean_name_bytes"]


def by_label(results):
    return {c["label"]: c for c in results["cases"]}


def targets(results):
    """(input, target, figure, met) for each target; met is None when not measured."""
    by = by_label(results)
    out = []
    for label, peer, most in TIME_TARGETS:
        target = f"census ≤ {most} × {peer}"
        case = by.get(label)
        if case is None or peer not in case["medians"]:
            out.append((label, target, f"{peer} not timed", None))
            continue
        census, other = case["medians"]["census"], case["medians"][peer]
        if census is None or other is None:
            out.append((label, target, "stopped at the time limit", None))
            continue
        ratio = census / other
        out.append((label, target, f"{ratio:.3g} ×", ratio <= most))

    memory = results["memory"]
    if memory["tiny"] is None:
        return out + [(what, target, "/usr/bin/time not installed", None) for what, target in MEMORY_TARGETS]
    peaks = [(by[label]["kb"]["census"], label) for label in WITHIN_LIMITS
             if label in by and by[label]["kb"].get("census") is not None]
    if peaks:
        peak, where = max(peaks)
        out.append((*MEMORY_TARGETS[0], f"{peak / 1024:.1f} MB at most ({where})", peak <= 8 * 1024))
    else:
        out.append((*MEMORY_TARGETS[0], "not timed", None))
    out.append((*MEMORY_TARGETS[1], f"{memory['few']} KB on few, {memory['few_x5']} KB on five times its lines",
                memory["few_x5"] <= memory["few"] * 1.05))
    extra = bytes_a_name(results, "beyond")
    if extra is None:
        out.append((*MEMORY_TARGETS[2], "beyond not measured", None))
    else:
        beyond = by["beyond"]
        out.append((*MEMORY_TARGETS[2], f"{extra:.0f} bytes plus the name ((peak {beyond['kb']['census']} KB − "
                    f"{memory['tiny']} KB on one line) ÷ {beyond['distinct']} names − their mean "
                    f"{beyond['mean_name_bytes']:.1f} bytes)", extra <= 48))
    return out


def slope_of(results, label):
    for s in results["slopes"]:
        if s["small"] == label:
            return s
    return None


def fill_notes(text, results):
    """notes.md's text with its {{...}} figures from the results."""
    by = by_label(results)

    def ns(label, tool):
        s = slope_of(results, label)
        return None if s is None else s["ns_per_line"].get(tool)

    def figure(match):
        what = match.group(1).strip()
        if m := re.fullmatch(r"verdict (.+?): (.+)", what):
            for label, target, _, ok in targets(results):
                if label == m.group(1) and target.endswith(" × " + m.group(2)):
                    return verdict(ok).capitalize()
            raise SystemExit(f"bench/notes.md: no target {{{{{what}}}}}")
        if m := re.fullmatch(r"ms (.+?): (.+)", what):
            case = by.get(m.group(1))
            runs = None if case is None else case["runs"].get(m.group(2))
            return UNMEASURED if runs is None else seconds_text(runs, results["timeout"])
        if m := re.fullmatch(r"ns ratio (.+?): (.+) / (.+)", what):
            a, b = ns(m.group(1), m.group(2)), ns(m.group(1), m.group(3))
            return UNMEASURED if a is None or not b else f"{a / b:.1f} ×"
        if m := re.fullmatch(r"ns (.+?): (.+)", what):
            value = ns(m.group(1), m.group(2))
            return UNMEASURED if value is None else f"{value:.1f} ns"
        if m := re.fullmatch(r"bytes a name (.+)", what):
            value = bytes_a_name(results, m.group(1))
            return UNMEASURED if value is None else f"{value:.0f}"
        raise SystemExit(f"bench/notes.md: no such figure {{{{{what}}}}}")
    return re.sub(r"\{\{(.+?)\}\}", figure, text)


def minutes_text(minutes):
    return "under a minute" if minutes < 1 else f"{minutes:.0f} minutes"


def runs_text(n):
    return "1 run" if n == 1 else f"{n} runs"


def pinned_text(c):
    return "its code layout pinned" if c["layout"]["pinned"] else "its code layout not pinned"


class Docs:
    """performance.md and throughput.dat of one run's results, made when built, written on asking."""

    def __init__(self, results):
        self.results = results
        self.met = targets(results)
        sweep = results["sweep"]
        self.names = list(sweep[0]["medians"]) if sweep else []
        self.plotted = [n for n in self.names if n not in UNPLOTTED]
        self.dat = "# distinct " + " ".join(n.replace(" ", "_") for n in self.plotted) + "  (ms per million lines)\n"
        for row in sweep:
            per_million = [None if row["medians"][n] is None else row["medians"][n] * 1e6 / row["lines"] * 1000
                           for n in self.plotted]
            self.dat += f"{row['distinct']} " + " ".join("?" if v is None else f"{v:.1f}" for v in per_million) + "\n"
        self.picture = shutil.which("gnuplot") is not None
        if not self.picture:
            print("skipping the throughput picture: gnuplot not installed (Debian package gnuplot-nox)")
        self.markdown = "\n".join(self.lines()) + "\n"
        self.users = "\n".join(self.user_lines()) + "\n"

    def targets_text(self):
        smoke = " (smoke: tiny inputs, the figures mean nothing)" if self.results["smoke"] else ""
        return "targets" + smoke + ":\n" + "\n".join(f"  {label}: {target}: {figure}: {verdict(ok)}"
                                                       for label, target, figure, ok in self.met)

    def write(self, folder, figures=ROOT / "bench" / "figures.md"):
        folder.mkdir(parents=True, exist_ok=True)
        data = folder / "throughput.dat"
        if self.plotted:
            data.write_text(self.dat)
        if self.picture and self.plotted:
            plots = ", ".join(f"'{data}' using 1:{i + 2} with linespoints title '{n}'"
                              for i, n in enumerate(self.plotted))
            script = f"""set terminal png size 900,560
set output '{folder / "throughput.png"}'
set datafile missing '?'
set logscale x
set logscale y
set xlabel 'distinct names in the data set'
set ylabel 'ms per million lines (log)'
set key outside right
set grid
plot {plots}
"""
            subprocess.run(["gnuplot"], input=script.encode(), check=True)
        (folder / "performance.md").write_text(self.users)
        figures.write_text(self.markdown)
        print(f"wrote {folder / 'performance.md'} and {figures}")

    def lines(self):
        r = self.results
        lines = ["# Performance: the developers' figures", "",
                 "Generated by `python3 bench/report.py` from the results of `python3 bench/run.py` "
                 "(bench/results.json; the inputs are bench/make_inputs.py's, the text between the targets and "
                 "the figures is bench/notes.md's); edit those and run them again rather than this file. "
                 "What a user wants from these figures is in docs/performance.md, made with it.", "",
                 "## Targets", "",
                 "Times are census's median as a multiple of the peer's, from the one run below.", "",
                 "| input | target | figure | met |", "|---|---|---:|:---:|"]
        lines += [f"| {label} | {cell(target)} | {cell(figure)} | {bold_unless_met(ok)} |"
                  for label, target, figure, ok in self.met]
        if NOTES.exists():
            lines += ["", fill_notes(NOTES.read_text().strip(), r)]
        lines += ["", "## Figures", ""] + self.setting() + [""]
        for case in r["cases"]:
            lines += self.case_table(case)
        lines += self.slopes_section() + self.variants_section() + self.crafted_section() + self.sweep_section()
        return lines + self.tools_section()

    def user_lines(self):
        """The users' page: census against the tools they would otherwise use."""
        r = self.results
        by = by_label(r)
        timeout = r["timeout"]
        lines = ["# Performance", "",
                 "How long census takes, and how much memory, against the tools that would otherwise "
                 "tally a list of names: `wc -l` (which only counts the lines, the least any tool can do), "
                 "awk, `sort | uniq -c`, GNU datamash and Python. Generated by `python3 bench/report.py` "
                 "from bench/results.json; every figure, and the commands each tool ran, are in "
                 "[bench/figures.md](../bench/figures.md).", "",
                 f"Measured on {r['date']} on an {r['cpu']} ({r['cores']} cores, AVX2), every program held to "
                 f"one core, each time the median of {runs_text(r['runs'])} that alternate between the tools "
                 f"({runs_text(min(3, r['runs']))} on the two largest inputs). A pipeline's programs share "
                 "that core. The awk and Python programs print census's report; `sort | uniq -c` and "
                 "datamash print counts, not shares, so they do less.", "",
                 "## Against the other tools", "",
                 "census's time, and each tool's as a multiple of it: 6 × is six times as long. "
                 "A blank is a tool not timed on that input.", "",
                 "| input | census | " + " | ".join(shown for _, shown in USER_TOOLS) + " |",
                 "|---|---:|" + "---:|" * len(USER_TOOLS)]
        for label in USER_INPUTS:
            case = by.get(label)
            if case is None:
                continue
            what = case["what"].replace("~", "about ")
            cells = []
            for tool, _ in USER_TOOLS:
                runs = case["runs"].get(tool)
                if runs is None and tool == "mawk + sort":
                    runs = case["runs"].get("mawk")  # many data sets: awk sorts them itself
                cells.append("" if runs is None else ratio_text(runs, case["runs"]["census"], timeout) + " ×")
            lines.append(f"| {cell(what)} | {seconds_text(case['runs']['census'], timeout)} | " + " | ".join(cells) + " |")
        lines += ["", "On many data sets awk sorts each one itself, with no `sort` after it. On up to 1000 "
                  "distinct names census takes a third to a sixth of awk's time and about a tenth or less "
                  "of the others'; with hundreds of thousands of distinct names, where every tool spends "
                  "its time on the names rather than the lines, `sort | uniq -c` comes nearest. `wc -l` "
                  "stays well ahead of every tool: reading the bytes is not where the time goes.", ""]
        lines += self.user_growth()
        return lines + self.user_isa()

    def user_growth(self):
        """How census's time and memory grow, with the throughput picture."""
        r = self.results
        by = by_label(r)
        few, dump = by.get("few"), by.get("dump")
        few_slope, limit_slope = slope_of(r, "few"), slope_of(r, "limit")
        lines = ["## How time grows", ""]
        if few_slope and limit_slope:
            lines += [f"With the length of the input, linearly: each line costs census about "
                      f"{few_slope['ns_per_line']['census']:.0f} ns with 10 distinct names and "
                      f"{limit_slope['ns_per_line']['census']:.0f} ns with 1000 (on this machine), "
                      "and a run's start costs a millisecond or two."
                      + (f" The 1 GB dump, {count_text(dump['lines'])} lines, takes "
                         f"{seconds_text(dump['runs']['census'], r['timeout'])}." if dump else ""), ""]
        if self.plotted:
            lines += ["With the number of distinct names, slowly up to the 1000 that census's fixed table "
                      "holds and some way past it, then faster as the names outgrow the processor's "
                      "caches; the other tools grow the same way, from higher up. Milliseconds per "
                      "million lines of one data set, against the distinct names in it (both scales "
                      "logarithmic):", ""]
            if self.picture:
                lines += ["![time per million lines against distinct names](throughput.png)", ""]
            lines += ["| distinct names | " + " | ".join(cell(n) for n in self.plotted) + " |",
                      "|---:|" + "---:|" * len(self.plotted)]
            for row in r["sweep"]:
                cells = ["—" if row["medians"][n] is None else f"{row['medians'][n] * 1e9 / row['lines']:.0f}"
                         for n in self.plotted]
                lines.append(f"| {count_text(row['distinct'])} | " + " | ".join(cells) + " |")
            lines.append("")
        memory = r["memory"]
        beyond = by.get("beyond")
        lines += ["## How memory grows", ""]
        if memory["tiny"] is not None and few:
            text = (f"Not with the input's length: names of up to 30 bytes, up to 1000 distinct names a data "
                    f"set, are counted in a fixed table, and census's peak is {memory['few']} KB on 2 M lines "
                    f"and {memory['few_x5']} KB on 10 M.")
            extra = bytes_a_name(r, "beyond")
            if beyond and extra is not None:
                text += (f" Past those limits each distinct name takes {extra:.0f} bytes besides its own: "
                         f"{beyond['kb']['census'] / 1024:.1f} MB for {count_text(beyond['distinct'])} names")
                big = by.get("5 M distinct")
                if big and big["kb"].get("census") is not None:
                    text += f", {big['kb']['census'] / 1024:.0f} MB for {count_text(big['distinct'])}"
                text += "."
            lines += [text, ""]
        return lines

    def user_isa(self):
        """Which instruction sets census uses, and what the widest gives."""
        slope = slope_of(self.results, "few")
        lines = ["## Instruction sets", "",
                 "census picks, when it starts, the widest vector instructions the processor has for its "
                 "per-line loops: AVX-512 (with BW and VL) or AVX2 or SSE2 on x86-64, AVX2 or SSE2 on "
                 "32-bit x86, NEON on arm64; on any other machine, and where none is there, portable code "
                 "that works a word at a time. The results are the same whichever it takes."]
        variants = self.results["variants"]
        if slope and len(variants) > 1:
            plain, widest = slope["ns_per_line"].get("census plain"), slope["ns_per_line"].get(f"census {variants[1]}")
            if plain and widest:
                lines[-1] += (f" On the machine above the portable code takes {plain / widest:.1f} times as "
                              f"long a line as {variants[1].upper()}.")
        return lines + [""]

    def setting(self):
        r = self.results
        c, b = r["census"], r["before"]
        core = r.get("on_core")
        held = f", every run held to core {core}" if core is not None else ""
        text = (f"Measured by `{r['command']}` on {r['cores']} cores ({r['cpu']}){held} on {r['date']}, in "
                f"{minutes_text(r['minutes'])}. Each figure is the median of {runs_text(r['runs'])} that alternate "
                f"between the tools ({runs_text(min(3, r['runs']))} on the dump and the 5 M distinct names); "
                "× census is the tool's median "
                f"over census's. A run longer than {r['timeout']:g} s is stopped and the tool not run again on "
                "that input: its figure reads \"> "
                f"{r['timeout']:g} s\". The tools and their commands are listed below the figures.")
        out = [text, "", f"census is `{c['shown']}`, built at {c['revision']} with {pinned_text(c)}."]
        if b:
            out[-1] += f" census (before) is `{b['shown']}`, built at {b['revision']} with {pinned_text(b)}."
            if c["layout"]["pinned"] and b["layout"]["pinned"]:
                out[-1] += (" Both were built with loops and functions aligned to 64 bytes "
                            "(bench/build_pinned.sh), so a difference between them is the code's, not where "
                            "its loops landed.")
            else:
                out[-1] += (f" The two are not both built with their code layout pinned, so a gain between them "
                            f"under {TRUSTED_GAIN * 100:.0f} % (marked †) may be only where the loops landed; "
                            "`--against-rev REV` builds both pinned.")
        return out

    def untrusted(self, case, name):
        b = self.results["before"]
        if name != BEFORE or b is None or (self.results["census"]["layout"]["pinned"] and b["layout"]["pinned"]):
            return False
        census, before = case["medians"].get("census"), case["medians"].get(BEFORE)
        return census is not None and before is not None and abs(before / census - 1) < TRUSTED_GAIN

    def case_table(self, case):
        timeout = self.results["timeout"]
        lines = [f"### {case['label']}: {case['what']}", ""]
        if case["group"] == "big":  # its size is not in its name
            lines += [f"{count_text(case['lines'])} lines, {count_text(round(case['bytes'] / 1e6))} MB.", ""]
        lines += ["| tool | median | × census |", "|---|---:|---:|"]
        for name, runs in case["runs"].items():
            mark = " †" if self.untrusted(case, name) else ""
            lines.append(f"| {cell(name)} | {seconds_text(runs, timeout)} | "
                         f"{ratio_text(runs, case['runs']['census'], timeout)}{mark} |")
        lines += ["", f"Peak memory: {memory_text(case['kb'])}."]
        if case.get("distinct") and case["label"] != "beyond":
            extra = bytes_a_name(self.results, case["label"])
            if extra is not None:
                lines[-1] += (f" census: {extra:.0f} bytes a distinct name past the name "
                              f"({count_text(case['distinct'])} names of {case['mean_name_bytes']:.1f} bytes "
                              "on average).")
        if "census" in case["unchecked"]:
            lines[-1] += " census was stopped at the time limit, so no report was checked against its own."
        elif case["unchecked"]:
            lines[-1] += " Not checked, stopped at the time limit: " + ", ".join(case["unchecked"]) + "."
        return lines + [""]

    def slopes_section(self):
        r = self.results
        if not r["slopes"]:
            return []
        lines = ["## The cost of a line", "",
                 "Nanoseconds a line: the difference of the medians on two sizes of one input over the "
                 "difference of their lines, so that starting a process and reading its first block drop out. "
                 f"Each tool's runs on the two sizes alternate, {runs_text(2 * self.results['runs'] - 1)} of "
                 "each; the larger size's table above is from these runs.",
                 ""]
        for s in r["slopes"]:
            lines += [f"### {s['small']} ({count_text(s['lines_small'])} lines) to {s['big']} "
                      f"({count_text(s['lines_big'])} lines)", "", "| tool | ns a line | × census |", "|---|---:|---:|"]
            census = s["ns_per_line"].get("census")
            for name, ns in s["ns_per_line"].items():
                ratio = f"{ns / census:.2f}" if census else "—"
                lines.append(f"| {cell(name)} | {ns:.2f} | {ratio} |")
            lines.append("")
        return lines

    def variants_section(self):
        r = self.results
        if len(r["variants"]) < 2:
            return ["## Plain and widest variants", "",
                    "Not measured: the build had no tests/census_with." if not r["variants"] else
                    "Only the plain variant was timed: this CPU has no wider one.", ""]
        plain, widest = (f"census {isa}" for isa in r["variants"])
        lines = ["## Plain and widest variants", "",
                 f"`census_with plain` and `census_with {r['variants'][1]}` hold the per-line loops to one "
                 "instruction set; timed in the same runs as the rest.", "",
                 f"| input | plain | {r['variants'][1]} | plain ÷ {r['variants'][1]} |", "|---|---:|---:|---:|"]
        for case in r["cases"]:
            if plain in case["runs"] and widest in case["runs"]:
                a, b = median_of(case["runs"][plain]), median_of(case["runs"][widest])
                ratio = f"{a / b:.2f}" if a and b else "—"
                lines.append(f"| {case['label']} | {seconds_text(case['runs'][plain], r['timeout'])} | "
                             f"{seconds_text(case['runs'][widest], r['timeout'])} | {ratio} |")
        for s in r["slopes"]:
            a, b = s["ns_per_line"].get(plain), s["ns_per_line"].get(widest)
            if a is not None and b is not None:
                lines.append(f"| a line, {s['small']} to {s['big']} | {a:.2f} ns | {b:.2f} ns | "
                             f"{a / b if b else float('nan'):.2f} |")
        return lines + [""] if lines[-1] != "|---|---:|---:|---:|" else []

    def crafted_section(self):
        r = self.results
        by = by_label(r)
        counts = [n for n in ("1000", "100 000") if f"random {n}" in by]
        if not counts:
            return []
        lines = ["## Random and crafted names", "",
                 "Names of 16 printable bytes, the same count of each: at random; crafted by bench/crafted.py to "
                 "share one 64-bit hash under the multiply-xor hash census had before it keyed XXH3 (so one "
                 "fingerprint in the table and one slot hash past it); and made to share the fingerprint "
                 "(1000) or the overflow's first group (100 000) under XXH3 with a known key, which census's "
                 "fresh key for each run is not.", "",
                 "| names | tool | random | crafted | crafted ÷ random | known key | known key ÷ random |",
                 "|---|---|---:|---:|---:|---:|---:|"]
        for n in counts:
            random_case = by[f"random {n}"]
            crafted_case, known_case = by.get(f"crafted {n}", {"runs": {}}), by.get(f"known key {n}", {"runs": {}})
            for name in random_case["runs"]:
                a = random_case["runs"][name]
                b, c = crafted_case["runs"].get(name), known_case["runs"].get(name)
                lines.append(f"| {n} | {cell(name)} | {seconds_text(a, r['timeout'])} | "
                             f"{seconds_text(b, r['timeout'])} | {ratio_text(b, a, r['timeout'])} | "
                             f"{seconds_text(c, r['timeout'])} | {ratio_text(c, a, r['timeout'])} |")
        return lines + [""]

    def sweep_section(self):
        r = self.results
        if not r["sweep"]:
            return []
        lines = ["## Throughput against distinct names", ""]
        if self.picture:
            lines += ["![throughput](../docs/throughput.png)", ""]
        lines += [f"Milliseconds per million lines, medians of {runs_text(max(1, r['runs'] - 2))} "
                  "(`docs/throughput.dat`):", "",
                  "| distinct | " + " | ".join(cell(n) for n in self.names) + " |",
                  "|---" * (len(self.names) + 1) + "|"]
        for row in r["sweep"]:
            cells = ["—" if row["medians"][n] is None else f"{row['medians'][n] * 1e9 / row['lines']:.0f}"
                     for n in self.names]
            lines.append(f"| {row['distinct']} | " + " | ".join(cells) + " |")
        return lines

    def tools_section(self):
        """The list of the tools' commands and the programs they run."""
        r = self.results
        lines = ["", "## The tools", "",
                 "Each reads the input on standard input, in the C locale (`LC_ALL=C`), started without a shell: "
                 "a pipeline is its processes chained by pipes. \"report\": its output must equal census's byte "
                 "for byte; \"counts\": its counts per name, turned into shares, must give census's report (on "
                 "one data set only: it tallies every set together). On the crafted names, the dump and the 5 M "
                 "distinct names only census, mawk + sort, sort | uniq -c and wc -l are timed.", "",
                 "| tool | command on one data set | on many | checked |", "|---|---|---|---|"]
        many = {t["name"]: t for t in r["tools"]["many"]}
        for t in r["tools"]["one"]:
            other = many.pop(t["name"], None)
            checked = t["check"] or "no"
            if other is None:
                on_many = ""
            elif other["command"] == t["command"]:
                on_many = "the same"
            else:
                on_many = f"`{cell(other['command'])}`"
            if other is not None and other["check"] != t["check"]:
                checked = f"{t['check'] or 'no'} on one set, {other['check'] or 'no'} on many"
            lines.append(f"| {cell(t['name'])} | `{cell(t['command'])}` | {on_many} | {checked} |")
        for t in many.values():
            lines.append(f"| {cell(t['name'])} | | `{cell(t['command'])}` | {t['check'] or 'no'} |")
        used = [k for k in r["programs"]
                if any(f"'{k}'" in t["command"] for t in r["tools"]["one"] + r["tools"]["many"])]
        for k in used:
            lines += ["", f"`{k}`:", "", "```", r["programs"][k], "```"]
        return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--results", metavar="FILE", default=str(ROOT / "bench" / "results.json"),
                        help="bench/run.py's results (default: bench/results.json)")
    parser.add_argument("--out", metavar="DIR", default=str(ROOT / "docs"),
                        help="where performance.md and the throughput picture go (default: docs/)")
    parser.add_argument("--figures", metavar="FILE", default=str(ROOT / "bench" / "figures.md"),
                        help="the developers' page (default: bench/figures.md)")
    args = parser.parse_args()
    docs = Docs(json.loads(Path(args.results).read_text()))
    print(docs.targets_text())
    docs.write(Path(args.out), Path(args.figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
