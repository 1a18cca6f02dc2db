# SPDX-License-Identifier: ISC
"""The benchmark's inputs, each written down once: its label, what it holds,
its group, how it is made, the input it is timed beside and its targets.

bench/run.py makes the inputs it times with make() and bench/report.py
reads the descriptions to write the page. Every input is made from a seed
of its own, so that it keeps its bytes when another is added; a folder
keeps one stamp an input, so that only an input whose making changed is
made anew.
"""
import hashlib
import inspect
import itertools
import json
import os
import random
import shlex
import shutil
import subprocess
import tempfile
import uuid
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
SMOKE_SCALE = 100  # --smoke: a hundredth of the lines and data sets
VERSION = 1  # bumped when a helper the makers share changes their bytes
CRAFTED_COMMAND = None  # run.py's --crafted-command, when given


@dataclass(frozen=True)
class Input:
    label: str
    what: str  # what it holds at full size
    group: str  # main, sweep, crafted, shapes or big
    make: object  # make(rng, scale, *args): the data sets, each an iterable of lines
    args: tuple = ()
    seed: int = 0
    peers: str = "all"  # the peers timed on it: all, many (data sets), few or none
    twin: str = None  # the input it is timed beside, in the same alternating runs
    most: float = None  # target: census on it ≤ most × census on the twin
    slope: bool = False  # the twin is a smaller size of it: the pair gives the cost of a line
    targets: dict = field(default_factory=dict)  # tool, "instructions", "MB" or "bytes a name": the most
    smoke: bool = True  # made and timed by --smoke too

    @property
    def file(self):
        return self.label.replace(" ", "_") + ".txt"


# Words of made-up bird names.
FIRST = """Common Great Little Eurasian European Northern Southern Eastern Western
Lesser Greater Black White Grey Red Yellow Blue Green Golden Spotted Striped
Crested Marsh Wood Reed Sand Rock Tree Water Mountain Desert Forest Meadow
Pied Long-tailed Short-eared Bearded Hooded Barred""".split()
SYLLABLES = """war bler fin ch ti t gre be her on ow l spar row thr ush
lin net wag tai cor mo ran pip it buz zard kes trel swal lo wren ro bin
star ling gold cres plo ver cur lew snipe dun lin""".split()
# Genera of many species each, and how many of the genus input's 1000 names
# fall under each: most names share their first 6 to 11 bytes with hundreds.
GENERA = [("Carex", 220), ("Hieracium", 160), ("Taraxacum", 120), ("Ranunculus", 90),
          ("Saxifraga", 80), ("Potentilla", 70), ("Alchemilla", 60), ("Euphorbia", 60),
          ("Veronica", 50), ("Festuca", 50), ("Rubus", 40)]
STEMS = """acu alp arv aqu bor cam cap dig flav glauc hirt lap mont nigr pall prat
rup silv ten vir rigid spars lucid crisp""".split()
JOINS = ["", "i", "o", "ul", "ell", "in"]
ENDINGS = "a ata ifolia iformis oides ensis icola um ina ella osa escens".split()
# The dump's species: genera and epithets of Latin shape, put together.
GENUS_STARTS = """Acro Aegi Alo Ambly Antho Arcto Astra Bero Brachy Calli Campto Cara Chloro
Cteno Cyano Dendro Diplo Eri Eu Glyco Gymno Helio Hemi Hetero Hydro Lepto Lophi
Macro Mega Melano Micro Mono Myo Necro Noto Oxy Pachy Para Phyllo Platy Poly
Pseudo Ptero Rhyncho Sclero Steno Tachy Thalasso Trachy Xantho Zygo""".split()
GENUS_ENDS = """bates cera cercus chelys dactylus derma don gaster gnathus lepis lestes
mys nema nota phaga phila phis phorus pus rhina saurus soma stoma thrix ura""".split()
EPITHETS = """alba alpina annua arvensis aquatica australis borealis caerulea
campestris canadensis communis cristata dubia elegans europaea flava fusca
gigantea glauca gracilis hirsuta japonica lanceolata littoralis lutea major
maritima media minor montana nigra nitida occidentalis officinalis orientalis
palustris parviflora pratensis pusilla repens rubra rupestris sativa
sibirica silvatica spinosa sylvestris tenuis tomentosa variegata virens
viridis vulgaris""".split()
FEW = ["Heron", "Lynx", "Badger", "Otter", "Red Fox", "Roe Deer", "Hare", "Stoat", "Mole", "Vole"]
LETTERS = bytes(range(ord("a"), ord("z") + 1))


def word(rng):
    """A made-up word of two to four syllables, capitalised."""
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 4))).capitalize()


def distinct(count, make_one):
    """count distinct results of make_one(), in the order made."""
    made = {}
    while len(made) < count:
        made.setdefault(make_one(), None)
    return list(made)


def names(count, rng, long_every=0):
    """count distinct two-word names; every long_every-th gets a long tail."""
    def one():
        tail = f" of the {word(rng)} {word(rng)} Valley" if long_every and rng.randrange(long_every) == 0 else ""
        return f"{rng.choice(FIRST)} {word(rng)}{tail}"
    return distinct(count, one)


def species(count, rng, trinomials=0.05):
    """count distinct species names: a genus and an epithet, some with a subspecies."""
    genera = sorted({s + e for s in GENUS_STARTS for e in GENUS_ENDS})
    epithets = EPITHETS + sorted({s + j + e for s in STEMS for j in JOINS for e in ENDINGS})
    return distinct(count, lambda: f"{rng.choice(genera)} {rng.choice(epithets)}" +
                    (f" {rng.choice(epithets)}" if rng.random() < trinomials else ""))


def every_name(pool, lines, rng):
    """lines lines that hold every name of pool at least once, in random order."""
    picked = list(pool) + [rng.choice(pool) for _ in range(lines - len(pool))]
    rng.shuffle(picked)
    return picked


def letters(rng, count, size):
    """count random names of size lowercase letters, the last six of each drawn without repeats."""
    tails = rng.sample(range(26 ** 6), count)
    rest = rng.randbytes(count * (size - 6)).translate(bytes(LETTERS[b % 26] for b in range(256)))
    return [rest[i * (size - 6):(i + 1) * (size - 6)] + bytes(LETTERS[t // 26 ** k % 26] for k in range(6))
            for i, t in enumerate(tails)]


def picks(rng, s, pool, lines, weighted=False):
    """One data set of lines // s names drawn from pool, a few common and many rare when weighted."""
    weights = [1 / (i + 1) for i in range(len(pool))] if weighted else None
    return [rng.choices(pool, weights, k=lines // s)]


# Each maker returns the input's data sets, each an iterable of lines.

def make_tiny(_rng, _s):
    return [["Heron"]]


def make_few(rng, s, times=1):
    return [[rng.choice(FEW) for _ in range(2_000_000 // s)] * times]


def make_names(rng, s, count, lines=1_000_000, times=1, weighted=False):
    return [picks(rng, s, names(count, rng), lines, weighted)[0] * times]


def make_codes(rng, s):
    return picks(rng, s, [f"S{i:04d}_R1" for i in range(1, 1001)], 1_000_000)


def make_genus(rng, s):
    pool = []
    for genus, count in GENERA:
        epithets = set()
        while len(epithets) < count:
            epithet = rng.choice(STEMS) + rng.choice(JOINS) + rng.choice(ENDINGS)
            if len(genus) + 1 + len(epithet) <= 30:
                epithets.add(epithet)
        pool += [f"{genus} {e}" for e in sorted(epithets)]
    return picks(rng, s, pool, 1_000_000)


def make_beyond(rng, s):
    return picks(rng, s, names(300_000 // s, rng, long_every=10), 1_000_000)


def make_small_sets(rng, s):
    pool = names(200, rng)
    return [picks(rng, 1, pool, 20, weighted=True)[0] for _ in range(100_000 // s)]


def make_one_line_sets(rng, s):
    pool = names(200, rng)
    return [[rng.choice(pool)] for _ in range(1_000_000 // s)]


def make_random(rng, s, count):
    """count random names of 16 printable bytes, every one on a line (past the table's 2000 in a smoke run)."""
    count = count if s == 1 else min(count, 2000)
    made = distinct(count, lambda: bytes(rng.randrange(0x21, 0x7f) for _ in range(16)))
    return [every_name(made, 1_000_000 // s, rng)]


def make_crafted(rng, s, count, *bits):
    """count names made by bench/crafted.cpp (or --crafted-command) to collide, every one on a line."""
    count = count if s == 1 else min(count, 2000)
    if CRAFTED_COMMAND and not bits:
        command = shlex.split(CRAFTED_COMMAND)
    else:
        command = [str(helper("crafted.cpp"))]
    out = subprocess.run(command + [str(count), str(rng.randrange(1 << 32)), *bits], stdout=subprocess.PIPE,
                         check=True).stdout.split(b"\n")[:-1]
    if len(set(out)) != count:
        raise SystemExit(f"{command[0]} gave {len(set(out))} distinct names, not {count}")
    return [every_name(out, 1_000_000 // s, rng)]


def make_dump(rng, s):
    """An occurrence dump of 1 GB: a few species most of the records, most species rare (Zipf's law)."""
    pool = species(20_000, rng)
    cumulative = list(itertools.accumulate(1 / (rank + 1) for rank in range(len(pool))))

    def lines():
        written = 0
        while written < 1_000_000_000 // s:
            chunk = rng.choices(pool, cum_weights=cumulative, k=1_000_000)
            written += sum(map(len, chunk)) + len(chunk)
            yield from chunk
    return [lines()]


def make_distinct(rng, s):
    return [every_name(species(5_000_000 // s, rng, trinomials=0.3), 10_000_000 // s, rng)]


def make_long(rng, s, cut=None):
    """Data sets of 20 lines from 200 three-word names, 11 of them longer than 30 bytes (or cut to 30)."""
    short, long, heads = [], [], set()  # no two alike in their first 30 bytes
    while len(short) < 189 or len(long) < 11:
        name = f"{rng.choice(FIRST)} {word(rng)} {word(rng)}"
        kind, most = (long, 11) if len(name) > 30 else (short, 189)
        if len(kind) < most and name[:30] not in heads:
            heads.add(name[:30])
            kind.append(name)
    pool = [n[:cut] for n in short + long]
    return [rng.choices(pool, k=20) for _ in range(100_000 // s)]


def make_full_sets(rng, s, count):
    """2000 data sets of the first count of 1001 names, each name once a set."""
    pool = names(1001, rng)[:count]
    return [rng.sample(pool, count) for _ in range(2000 // s)]


def make_prefixed(rng, s, prefix=b""):
    """1 M distinct 30-byte names, each twice, shuffled: random letters, the first of them prefix's."""
    pool = [prefix + name[len(prefix):] for name in letters(rng, 1_000_000 // s, 30)]
    return [every_name(pool * 2, 2_000_000 // s, rng)]


def make_nul(rng, s, tail=""):
    return [[name + tail for name in picks(rng, s, names(500, rng), 2_000_000)[0]]]


def make_one_name(rng, s, size):
    """2 M lines of one name of size bytes."""
    return [[("Acrocephalus scirpaceus fuscus" + "x" * size)[:size]] * (2_000_000 // s)]


def make_uuids(rng, s, cut=None):
    """2 M lines over 200 random UUIDs (36 bytes), or the same cut to their first cut bytes."""
    pool = [str(uuid.UUID(int=rng.getrandbits(128), version=4))[:cut] for _ in range(200)]
    return picks(rng, s, pool, 2_000_000)


def make_pairs(rng, s, size):
    """20 000 data sets of "a" and one name of size bytes."""
    return [["a", ("Acrocephalus scirpaceus fuscus" + "x" * size)[:size]] for _ in range(20_000 // s)]


INPUTS = [
    Input("tiny", "1 line", "main", make_tiny, peers="few"),
    Input("few", "2 M lines, 10 names", "main", make_few, seed=2,
          targets={"census (before)": 0.8, "wc -l": 2.3, "line ends": 1.8, "mawk + sort": 0.12, "instructions": 70,
                   "MB": 3}),
    Input("few x5", "10 M lines: few's lines five times over", "main", make_few, (5,), seed=2, peers="few",
          twin="few", slope=True, targets={"MB": 3}),
    Input("realistic", "1 M lines, 200 two-word names, a few common and many rare", "main", make_names,
          (200, 1_000_000, 1, True), seed=3, targets={"census (before)": 0.85, "mawk + sort": 0.2, "MB": 3}),
    Input("limit", "1 M lines, 1000 names", "main", make_names, (1000,), seed=4,
          targets={"census (before)": 0.9, "mawk + sort": 0.35, "instructions": 75, "MB": 3}),
    Input("limit x5", "5 M lines: limit's lines five times over", "main", make_names, (1000, 1_000_000, 5),
          seed=4, peers="few", twin="limit", slope=True),
    Input("codes", "1 M lines, 1000 sample codes of equal length and ends (S0001_R1 … S1000_R1)", "main",
          make_codes, seed=5, targets={"mawk + sort": 0.35, "instructions": 72, "MB": 3}),
    Input("genus", "1 M lines, 1000 names under 11 genera, sharing long prefixes", "main", make_genus, seed=6,
          targets={"MB": 3}),
    Input("beyond", "1 M lines, ~290 000 names, a tenth over 30 bytes", "main", make_beyond, seed=7,
          targets={"mawk + sort": 0.15, "sort | uniq -c": 0.55, "bytes a name": 48}),
    Input("small sets", "100 000 data sets of 20 lines", "main", make_small_sets, seed=8, peers="many",
          targets={"census (before)": 0.75, "gawk": 0.12, "MB": 3}),
    Input("one-line sets", "1 M data sets of one line", "main", make_one_line_sets, seed=10, peers="none",
          targets={"census (before)": 0.7, "MB": 3}),
    *(Input(f"sweep {d}", f"1 M lines, {d} names", "sweep", make_names, (d,), seed=100 + i, smoke=d <= 30)
      for i, d in enumerate((10, 30, 100, 300, 1000, 3000, 10_000, 30_000, 100_000, 300_000))),
    Input("random 1000", "1 M lines, 1000 random names of 16 printable bytes", "crafted", make_random, (1000,),
          seed=200, peers="few"),
    Input("crafted 1000", "1 M lines, 1000 names of 16 bytes crafted to share one multiply-xor hash", "crafted",
          make_crafted, (1000,), seed=201, peers="few", twin="random 1000"),
    Input("known key 1000", "1 M lines, 1000 names of 16 bytes sharing a fingerprint under XXH3 with a known key",
          "crafted", make_crafted, (1000, "top16"), seed=202, peers="few", twin="random 1000"),
    Input("random 100 000", "1 M lines, 100 000 random names of 16 printable bytes", "crafted", make_random,
          (100_000,), seed=203, peers="few"),
    Input("crafted 100 000", "1 M lines, 100 000 names of 16 bytes crafted to share one multiply-xor hash",
          "crafted", make_crafted, (100_000,), seed=204, peers="few", twin="random 100 000"),
    Input("known key 100 000", "1 M lines, 100 000 names of 16 bytes sharing the overflow's first group under "
          "XXH3 with a known key", "crafted", make_crafted, (100_000, "low14"), seed=205, peers="few",
          twin="random 100 000"),
    Input("long names cut", "100 000 data sets of 20 lines from 200 three-word names cut to 30 bytes", "shapes",
          make_long, (30,), seed=300, peers="none"),
    Input("long names", "100 000 data sets of 20 lines from 200 three-word names, 11 longer than 30 bytes",
          "shapes", make_long, seed=300, peers="none", twin="long names cut", most=1.5),
    Input("1000 names", "2000 data sets of 1000 distinct names", "shapes", make_full_sets, (1000,), seed=301,
          peers="none"),
    Input("1001 names", "2000 data sets of 1001 distinct names", "shapes", make_full_sets, (1001,), seed=301,
          peers="none", twin="1000 names", most=1.3),
    Input("random 30", "1 M distinct random 30-byte names, each twice, shuffled", "shapes", make_prefixed,
          seed=302, peers="none"),
    Input("shared prefix", "1 M distinct 30-byte names sharing a 24-byte prefix, each twice, shuffled", "shapes",
          make_prefixed, (b"Hieracium murorum subsp ",), seed=302, peers="none", twin="random 30", most=1.3),
    Input("names alone", "2 M lines over 500 names", "shapes", make_nul, seed=303, peers="none"),
    Input("NUL lines", "2 M lines name\\0xxxxx over 500 names", "shapes", make_nul, ("\0xxxxx",), seed=303,
          peers="none", twin="names alone", most=1.3),
    Input("a and 30", "20 000 data sets of a and one 30-byte name", "shapes", make_pairs, (30,), peers="none"),
    Input("a and 31", "20 000 data sets of a and one 31-byte name", "shapes", make_pairs, (31,), peers="none",
          twin="a and 30"),
    Input("30 bytes", "2 M lines of one 30-byte name", "shapes", make_one_name, (30,), peers="none"),
    Input("31 bytes", "2 M lines of one 31-byte name, one byte too long for a record", "shapes", make_one_name,
          (31,), peers="none", twin="30 bytes", most=2),
    Input("UUIDs cut", "2 M lines over 200 UUIDs cut to 30 bytes", "shapes", make_uuids, (30,), seed=304,
          peers="none"),
    Input("UUIDs", "2 M lines over 200 UUIDs of 36 bytes", "shapes", make_uuids, seed=304, peers="none",
          twin="UUIDs cut", most=2),
    Input("dump", "1 GB of an occurrence dump: 20 000 species names in one data set", "big", make_dump, seed=9200,
          peers="few", targets={"census (before)": 0.75}, smoke=False),
    Input("5 M distinct", "10 M lines, 5 M distinct species names", "big", make_distinct, seed=9201, peers="few",
          targets={"census (before)": 0.65, "bytes a name": 44}, smoke=False),
]
BY_LABEL = {i.label: i for i in INPUTS}


def helper(source):
    """A C++ program of bench/ (crafted.cpp, line_ends.cpp) compiled, once, into a folder under the system's
    temporary one; its path."""
    text = (HERE / source).read_bytes()
    name = Path(source).stem
    program = Path(tempfile.gettempdir()) / f"census-{name}-{hashlib.sha256(text).hexdigest()[:16]}" / name
    if not program.exists():
        compiler = next(filter(None, map(shutil.which, [os.environ.get("CXX") or "c++", "g++", "clang++"])), None)
        if not compiler:
            raise SystemExit(f"no C++ compiler to build bench/{source} (Debian package g++)")
        program.parent.mkdir(exist_ok=True)
        partial = program.with_name(f"{name}.{os.getpid()}")
        subprocess.run([compiler, "-O2", "-o", str(partial), str(HERE / source)], check=True)  # crafted: libxxhash-dev
        partial.replace(program)  # a finished binary or none, when two runs race
    return program


def stamp(i, scale):
    """What names the making of input i: its maker's text, arguments, seed and scale."""
    text = inspect.getsource(i.make) + repr((i.args, i.seed, scale, VERSION))
    if i.make is make_crafted:
        text += (HERE / "crafted.cpp").read_text() + (CRAFTED_COMMAND or "")
    return hashlib.sha256(text.encode()).hexdigest()[:16]


def lines_of(sets):
    """The input's bytes, a block at a time: the count of data sets, two framing lines, the data sets."""
    yield b"%d\n\n" % len(sets)
    for n, lines in enumerate(sets):
        if n:
            yield b"\n"  # the empty line that ends a data set
        it = (line if isinstance(line, bytes) else line.encode() for line in lines)
        while block := list(itertools.islice(it, 100_000)):
            yield b"\n".join(block) + b"\n"


def make(folder, chosen, smoke=False):
    """Writes the chosen inputs into folder unless there already, as stamped; returns folder."""
    folder.mkdir(parents=True, exist_ok=True)
    scale = SMOKE_SCALE if smoke else 1
    stamps_file = folder / "made.json"
    stamps = json.loads(stamps_file.read_text()) if stamps_file.exists() else {}
    for i in chosen:
        if stamps.get(i.file) == stamp(i, scale) and (folder / i.file).exists():
            continue
        print(f"making {folder / i.file}", flush=True)
        partial = folder / (i.file + ".partial")
        with open(partial, "wb") as out:
            out.writelines(lines_of(i.make(random.Random(i.seed), scale, *i.args)))
        partial.replace(folder / i.file)  # a new file: a folder of links to another's inputs keeps those
        stamps[i.file] = stamp(i, scale)
        stamps_file.write_text(json.dumps(stamps, indent=1) + "\n")
    return folder


# Tables for census-sets, timed by run.py --tables: a survey's export and an
# occurrence dump, each made by a function that writes its bytes.
@dataclass(frozen=True)
class Table:
    label: str
    what: str
    make: object  # make(out, rng, scale): writes the table to the binary file out
    file: str
    seed: int = 0
    sets: tuple = ()  # census-sets's arguments for it; the peers read the same columns
    targets: dict = field(default_factory=dict)  # tool: census-sets | census at most this × it;
    # "MB": peak memory at most this × the bytes of the kept cells, plus 16 bytes a row
    heavy: bool = True  # Miller and Python's csv module are timed on it too (on 1 GB they take minutes)


SITES = ["Marsh", "Étang du Moulin", "Spit", "North Pool", "Grève du Nord", "Reedbed", "Heath", "Estuary"]
OBSERVERS = ['"Ó Briain, Seán"', '"Le Goff, Maëlle"', "Ann Lee", '"Ní Dhuibhir, Róisín"']
NOTES = ["", "", "", "singing", '"feeding, west pool"', '"pair\r\non the nest"', '"seen from the ""new"" hide"']


def make_export(out, rng, s):
    """A survey app's export, 1 M rows and 84 MB: a byte order mark, CR LF, quoted commas, cells over two
    lines, accented names, empty cells."""
    pool = [name.replace(" ", ", ", 1) if n % 3 == 0 else name for n, name in enumerate(species(2000, rng))]
    pool += ["Héron cendré", "Grèbe castagneux", "Mésange bleue", "Pinson des arbres"]
    sites = SITES + [f"Transect {k}" for k in range(1, 43)]
    out.write("\ufeffSite,Date,Time,Species,Count,Observer,Notes\r\n".encode())
    for _ in range(1_000_000 // s // 1000):
        rows = []
        for _ in range(1000):
            name, pick = rng.choice(pool), rng.random()
            if pick < 0.01:
                name = ""
            elif pick < 0.02:
                name = name.replace(" ", "\r\n", 1)
            elif pick < 0.03:
                name += " "
            if "," in name or "\n" in name:
                name = f'"{name}"'
            rows.append(f"{rng.choice(sites)},2026-05-{rng.randint(1, 28):02d},06:{rng.randint(0, 59):02d},"
                        f"{name},{rng.randint(0, 20)},{rng.choice(OBSERVERS)},{rng.choice(NOTES)}\r\n")
        out.write("".join(rows).encode())


def make_tsv_dump(out, rng, s):
    """An occurrence download of 1 GB, tab-separated, 50 columns, its species the 10th and its country the
    16th; some fields begin with a quote that quotes nothing."""
    pool = species(20_000, rng)
    cumulative = list(itertools.accumulate(1 / (rank + 1) for rank in range(len(pool))))
    countries = ["FR", "DE", "IE", "GB", "ES", "NL", "BE", "DK", "SE", "NO", "PL", "IT"]
    columns = [f"field{k}" for k in range(1, 51)]
    columns[9], columns[15] = "species", "countryCode"
    out.write(("\t".join(columns) + "\n").encode())
    fillers = ["".join(rng.choice("abcdefghij0123456789") for _ in range(rng.randint(4, 30))) for _ in range(500)]
    fillers += ['"Big" Creek', '"unnamed', "2026-05-02T06:12:44Z", "", "", "CC_BY_4_0", "HUMAN_OBSERVATION"]
    written = 0
    while written < 1_000_000_000 // s:
        names = rng.choices(pool, cum_weights=cumulative, k=10_000)
        rows = []
        for name in names:
            cells = rng.choices(fillers, k=50)
            cells[9], cells[15] = name, rng.choice(countries)
            rows.append("\t".join(cells) + "\n")
        block = "".join(rows).encode()
        out.write(block)
        written += len(block)


TABLES = [
    Table("export", "a survey's CSV export, 1 M rows", make_export, "export.csv", seed=9300,
          sets=("-n", "Species", "-g", "Site"), targets={"Miller": 0.1, "MB": 1.5}),
    Table("tsv dump", "an occurrence download, 1 GB, tab-separated, 50 columns", make_tsv_dump, "dump.tsv",
          seed=9301, sets=("-r", "-n", "species", "-g", "countryCode"), targets={"cut": 2.0}, heavy=False),
]


def make_tables(folder, smoke=False):
    """Writes the tables into folder unless there already, as stamped; returns folder."""
    folder.mkdir(parents=True, exist_ok=True)
    scale = SMOKE_SCALE if smoke else 1
    stamps_file = folder / "made.json"
    stamps = json.loads(stamps_file.read_text()) if stamps_file.exists() else {}
    for t in TABLES:
        mark = hashlib.sha256((inspect.getsource(t.make) + repr((t.seed, scale, VERSION))).encode()).hexdigest()[:16]
        if stamps.get(t.file) == mark and (folder / t.file).exists():
            continue
        print(f"making {folder / t.file}", flush=True)
        partial = folder / (t.file + ".partial")
        with open(partial, "wb") as out:
            t.make(out, random.Random(t.seed), scale)
        partial.replace(folder / t.file)
        stamps[t.file] = mark
        stamps_file.write_text(json.dumps(stamps, indent=1) + "\n")
    return folder
