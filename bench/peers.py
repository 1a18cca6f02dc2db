# SPDX-License-Identifier: ISC
"""The tools census and census-sets are timed against, each as its users
would write it: awk, sort and uniq, datamash, Python's Counter, pandas,
Miller and DuckDB; and the floor, a loop that only visits line ends.

A tool is a pipeline of commands; a program text in a command is shown on
the pages by its name. DuckDB runs through its Node.js package, installed
by npm into build-bench/duckdb on first use, and times its query itself,
without its process's start (bench/duckdb.js).
"""
import functools
import shlex
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

import inputs
from timing import present

ROOT = Path(__file__).resolve().parent.parent
DUCKDB = "2.0.0-r.1"  # the version of @duckdb/node-api the bench installs
DUCKDB_FOLDER = ROOT / "build-bench" / "duckdb"
WIDE_CPUS = None  # run.py's --wide-cpus: the cores DuckDB's four threads may use (None: the timing core)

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

# A Counter over each data set's lines, the data sets split at their empty
# lines, as a Python user would write it.
PYTHON = r'''import sys
from collections import Counter
count, _, rest = sys.stdin.buffer.read().split(b"\n", 2)
reports = []
for data_set in rest.split(b"\n\n")[:int(count)]:
    tally = Counter(data_set.split(b"\n"))
    del tally[b""]
    total = tally.total()
    reports.append(b"".join(b"%s %.4f\n" % (name, n * 100 / total) for name, n in sorted(tally.items())))
sys.stdout.buffer.write(b"\n".join(reports))'''

# One data set read as a one-column CSV file with no quotes, its names in
# byte order with their shares. @INPUT@ is the input's path.
DUCKDB_LIST = r'''COPY (
    SELECT name, printf('%.4f', 100.0 * count(*) / sum(count(*)) OVER ()) AS share
    FROM read_csv(@INPUT@, columns = {'name': 'VARCHAR'}, header = false, skip = 2,
                  delim = '\t', quote = '', escape = '', auto_detect = false)
    GROUP BY name ORDER BY name
) TO '/dev/stdout' (HEADER false, DELIMITER ' ', QUOTE '')'''


@dataclass(frozen=True)
class Program:
    """A program text in a command, shown by its name."""
    name: str
    text: str


@dataclass
class Tool:
    name: str
    stages: list  # argv of each process of the pipeline; a Program stands for its text
    # "report": prints census's report; "counts": counts per name, as uniq -c or datamash; "table": a
    # CSV table with a header row, the group columns, the name column and count among its columns
    check: str = ""
    framed: bool = True  # counts: its input still holds the two framing lines
    needs: tuple = ()
    display: list = None  # argv of each stage as the pages show it, when not the same
    build: dict = None  # a census: how it was built, for the pages
    inside: bool = False  # it times its own work, without its process's start (DuckDB)
    columns: tuple = ()  # a table: the group columns and the name column of its output

    def argvs(self, path):
        """The commands to run on the input at path."""
        def arg(a):
            return a.text.replace("@INPUT@", sql_string(path)) if isinstance(a, Program) else a
        return [[arg(a) for a in stage] for stage in self.stages]

    def shown(self):
        """The command as the pages show it, programs by name."""
        def word(a):
            return f"'{a.name}'" if isinstance(a, Program) else shlex.quote(a)
        return " | ".join(" ".join(word(a) for a in stage) for stage in (self.display or self.stages))

    def programs(self):
        return {a.name: a.text for stage in self.stages for a in stage if isinstance(a, Program)}


def sql_string(path):
    """path as an SQL string literal."""
    return "'" + str(path).replace("'", "''") + "'"


def shown_path(path):
    """path relative to the repository when inside it; else only its last part."""
    try:
        return str(Path(path).resolve().relative_to(ROOT))
    except ValueError:
        return Path(path).name


@functools.cache
def line_ends():
    """The floor: bench/line_ends.cpp built, as a tool."""
    program = inputs.helper("line_ends.cpp")
    return Tool("line ends", [[str(program)]], display=[["bench/line_ends"]])


@functools.cache
def duckdb_modules():
    """The node_modules folder that holds @duckdb/node-api, installed there by npm once; None, with a
    message, where it cannot be had."""
    if not present("node") or not present("npm"):
        return None
    modules = DUCKDB_FOLDER / "node_modules"
    stamp = modules / "@duckdb" / "node-api" / "package.json"
    if stamp.exists() and f'"version": "{DUCKDB}"' in stamp.read_text():
        return modules
    print(f"installing @duckdb/node-api@{DUCKDB} with npm into {shown_path(DUCKDB_FOLDER)}", flush=True)
    DUCKDB_FOLDER.mkdir(parents=True, exist_ok=True)
    done = subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--no-save", "--prefix", str(DUCKDB_FOLDER),
                           f"@duckdb/node-api@{DUCKDB}"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          stdin=subprocess.DEVNULL, text=True)
    if done.returncode != 0 or not stamp.exists():
        said = [line for line in done.stdout.splitlines() if "error" in line and "log of this run" not in line]
        print(f"skipping DuckDB: npm could not install @duckdb/node-api@{DUCKDB} "
              f"({' '.join(said[:2]) or done.stdout.strip()[-200:] or 'no output'})")
        return None
    return modules


def duckdb_tools(query, columns=()):
    """DuckDB on one and on four threads running query (a Program), each timing its query itself; with
    columns, the query writes a table of them."""
    modules = duckdb_modules()
    if modules is None:
        return []
    tools = []
    for threads in (1, 4):
        wide = ["taskset", "-c", WIDE_CPUS] if threads > 1 and WIDE_CPUS else []
        argv = [*wide, "node", str(ROOT / "bench" / "duckdb.js"), str(modules), str(threads), query]
        shown = [*wide, "node", "bench/duckdb.js", shown_path(modules), str(threads), query]
        tools.append(Tool(f"DuckDB, {threads} thread" + ("s" if threads > 1 else ""), [argv],
                          "table" if columns else "report", display=[shown], inside=True,
                          needs=("taskset",) if wide else (), columns=columns))
    return tools


def list_peers(kind):
    """The other tools timed on an input of a kind (all, many, few or none) whose commands are here."""
    if kind == "none":
        return []
    tools = [line_ends()]
    if kind == "many":
        tools.append(Tool("mawk", [["mawk", Program("AWK_MANY", AWK_MANY)]], "report", needs=("mawk",)))
    else:
        tools.append(Tool("mawk + sort", [["mawk", Program("AWK_ONE", AWK_ONE)], ["sort"]], "report",
                          needs=("mawk", "sort")))
    if kind != "few":
        tools.append(Tool("gawk", [["gawk", Program("GAWK", GAWK)]], "report", needs=("gawk",)))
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
        tools.append(Tool("python", [[sys.executable, "-c", Program("PYTHON", PYTHON)]], "report",
                          display=[["python3", "-c", Program("PYTHON", PYTHON)]]))
    if kind != "many":  # census's data sets are its empty lines, which a table has no column for
        tools += duckdb_tools(Program("DUCKDB_LIST", DUCKDB_LIST))
    tools.append(Tool("wc -l", [["wc", "-l"]], needs=("wc",)))
    return [t for t in tools if all(present(n) for n in t.needs)]


# Tables: census-sets | census against the tools a user of tables takes,
# each as its users write it: it reads the name and group columns as they
# are and writes a CSV table of each group's names with their counts and
# shares. census-sets folds a line break inside a cell into a space, trims
# the blanks around a cell and skips a row whose name or group is empty; the
# check does the same to a peer's groups and names before it compares.

@functools.cache
def pandas_python():
    """A Python that imports pandas (this one, or Debian's); None, with a message, where none does."""
    for python in dict.fromkeys([sys.executable, "/usr/bin/python3"]):
        try:
            if subprocess.run([python, "-c", "import pandas"], stderr=subprocess.DEVNULL).returncode == 0:
                return python
        except OSError:
            continue
    print("skipping pandas: no Python here imports it (Debian package python3-pandas)")
    return None


def python_csv(table):
    """The csv module and a Counter of (group, name) pairs, skipping empty cells."""
    dialect = (f"delimiter={table.delimiter!r}" if table.delimiter != "," else "") + \
        (", quoting=csv.QUOTE_NONE" if table.raw else "")
    columns = list(table.columns)
    return Program("PYTHON_CSV", f'''import csv, sys
from collections import Counter
columns = {columns!r}
tally, totals = Counter(), Counter()
with open(sys.stdin.fileno(), encoding="utf-8-sig", newline="") as rows:
    for row in csv.DictReader(rows{", " + dialect.lstrip(", ") if dialect else ""}):
        cells = tuple(row[column] for column in columns)
        if all(cells):
            tally[cells] += 1
            totals[cells[:-1]] += 1
out = csv.writer(sys.stdout)
out.writerow(columns + ["count", "share"])
for cells, n in sorted(tally.items()):
    out.writerow([*cells, n, "%.4f" % (n * 100 / totals[cells[:-1]])])''')


def pandas_program(table):
    """pandas: read_csv, groupby's sizes and their shares of each group."""
    options = (f", sep={table.delimiter!r}" if table.delimiter != "," else "") + \
        (", quoting=csv.QUOTE_NONE" if table.raw else "")
    return Program("PANDAS", f'''import {"csv, " if table.raw else ""}sys
import pandas as pd
rows = pd.read_csv(sys.stdin.buffer, usecols={list(table.columns)!r}{options})
counts = rows.groupby({list(table.columns)!r}).size().rename("count")
shares = (100 * counts / counts.groupby(level={list(table.groups)!r}).transform("sum")).rename("share")
pd.concat([counts, shares], axis=1).to_csv(sys.stdout)''')


def duckdb_table(table):
    """DuckDB: read_csv, count(*) and its share of each group, by a window over the groups."""
    def quoted(column):
        return column if column.isidentifier() else '"' + column.replace('"', '""') + '"'
    groups = ", ".join(map(quoted, table.groups))
    columns = ", ".join(map(quoted, table.columns))
    delimiter = "'\\t'" if table.delimiter == "\t" else sql_string(table.delimiter)
    options = (f", delim = {delimiter}" if table.delimiter != "," else "") + \
        (", quote = '', escape = ''" if table.raw else "")
    return Program("DUCKDB_TABLE", f'''COPY (
    SELECT {columns}, count(*) AS count,
           100.0 * count(*) / sum(count(*)) OVER (PARTITION BY {groups}) AS share
    FROM read_csv(@INPUT@{options})
    GROUP BY {columns} ORDER BY {columns}
) TO '/dev/stdout' (HEADER true)''')


def miller(table):
    """Miller: count-distinct then fraction; None where it cannot read the table as census-sets does."""
    if table.raw and table.delimiter != "\t":
        return None
    reader = ["--itsv"] if table.raw else ["--icsv"] + (["--ifs", {";": "semicolon", "\t": "tab", "|": "pipe"}.get(
        table.delimiter, table.delimiter)] if table.delimiter != "," else [])
    return Tool("Miller", [["mlr", *reader, "--ocsv", "count-distinct", "-f", ",".join(table.columns),
                            "then", "fraction", "-f", "count", "-p", "-g", ",".join(table.groups)]],
                "table", needs=("mlr",), columns=table.columns)


def table_peers(table, heavy=True):
    """The tools a user of tables would take on one, beside census-sets | census: cut of the same columns as
    the floor; pandas and DuckDB; with heavy, Miller and Python's csv module too."""
    fields = ["-f", ",".join(map(str, table.positions))]
    tools = [Tool("cut", [["cut", *fields] if table.delimiter == "\t" else ["cut", "-d", table.delimiter, *fields]],
                  needs=("cut",))]
    if heavy:
        tools.append(miller(table))
        tools.append(Tool("Python csv + Counter", [[sys.executable, "-c", python_csv(table)]], "table",
                          display=[["python3", "-c", python_csv(table)]], columns=table.columns))
    python = pandas_python()
    if python:
        tools.append(Tool("pandas", [[python, "-c", pandas_program(table)]], "table",
                          display=[["python3", "-c", pandas_program(table)]], columns=table.columns))
    tools += duckdb_tools(duckdb_table(table), table.columns)
    return [t for t in tools if t and all(present(n) for n in t.needs)]
