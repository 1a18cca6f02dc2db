#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Writes the benchmark inputs, the same bytes on every run, into a folder.

bench/run.py imports CASES, the sweep and make() from here, so that the inputs'
sizes are written down once. The inputs come in groups, each made and
stamped on its own, so that a kept folder remakes only a group that changed:
the main inputs; the crafted names beside random ones of the same count; and
the big ones (a 1 GB dump, 5 M distinct names), which only a full run makes.

The crafted names come from crafted_names(count, seed) in bench/crafted.py
unless --crafted-command gives another generator: a command that is run
with the count and the seed as its last two arguments and prints that many
distinct names, one a line.
"""
import argparse
import importlib.util
import itertools
import random
import shlex
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

SMOKE_SCALE = 100  # --smoke: a hundredth of the lines

MAIN, CRAFTED, BIG = "main", "crafted", "big"


@dataclass(frozen=True)
class Case:
    label: str
    file: str
    what: str  # what it holds at full size
    group: str = MAIN


# In the order they are timed.
CASES = [
    Case("few", "few.txt", "2 M lines, 10 names"),
    Case("realistic", "realistic.txt", "1 M lines, 200 two-word names"),
    Case("limit", "limit.txt", "1 M lines, 1000 names"),
    Case("codes", "codes.txt", "1 M lines, 1000 sample codes of equal length and ends (S0001_R1 … S1000_R1)"),
    Case("genus", "genus.txt", "1 M lines, 1000 names under 11 genera, sharing long prefixes"),
    Case("beyond", "beyond.txt", "1 M lines, ~290 000 names, some over 30 bytes"),
    Case("small sets", "small_sets.txt", "100 000 data sets of 20 lines"),
    Case("few x5", "few_x5.txt", "10 M lines: few's lines five times over"),
    Case("limit x5", "limit_x5.txt", "5 M lines: limit's lines five times over"),
    Case("random 1000", "random_1000.txt", "1 M lines, 1000 random names of 16 printable bytes", CRAFTED),
    Case("crafted 1000", "crafted_1000.txt", "1 M lines, 1000 names of 16 bytes crafted to share one hash",
         CRAFTED),
    Case("random 100 000", "random_100000.txt", "1 M lines, 100 000 random names of 16 printable bytes", CRAFTED),
    Case("crafted 100 000", "crafted_100000.txt",
         "1 M lines, 100 000 names of 16 bytes crafted to share one hash", CRAFTED),
    Case("known key 1000", "known_1000.txt",
         "1 M lines, 1000 names of 16 bytes made to share a fingerprint under XXH3 with a known key", CRAFTED),
    Case("known key 100 000", "known_100000.txt",
         "1 M lines, 100 000 names of 16 bytes made to share the overflow's first group under XXH3 with a known key",
         CRAFTED),
    Case("dump", "dump.txt", "1 GB of an occurrence dump: 20 000 species names in one data set", BIG),
    Case("5 M distinct", "distinct_5m.txt", "10 M lines, 5 M distinct species names", BIG),
]
# The per-line cost is the slope between two sizes of one input.
SLOPES = [("few", "few x5"), ("limit", "limit x5")]
# Distinct names of the throughput sweep, a million lines each.
SWEEP = (10, 30, 100, 300, 1000, 3000, 10_000, 30_000, 100_000, 300_000)
SMOKE_SWEEP = SWEEP[:2]
# For memory: one short data set, and few.txt with five times its lines.
TINY = "tiny.txt"
FEW_X5 = "few_x5.txt"
# Bumped whenever a group's inputs change, so that a kept folder makes it anew.
VERSION = {MAIN: "4", CRAFTED: "1", BIG: "1"}

FIRST = """Common Great Little Eurasian European Northern Southern Eastern Western
Lesser Greater Black White Grey Red Yellow Blue Green Golden Spotted Striped
Crested Marsh Wood Reed Sand Rock Tree Water Mountain Desert Forest Meadow
Pied Long-tailed Short-eared Bearded Hooded Barred""".split()

SYLLABLES = """war bler fin ch ti t gre be her on ow l spar row thr ush
lin net wag tai cor mo ran pip it buz zard kes trel swal lo wren ro bin
star ling gold cres plo ver cur lew snipe dun lin""".split()

# Genera of many species each, and how many of the genus list's 1000 names
# fall under each: most names share their first 6 to 11 bytes with hundreds of
# others.
GENERA = [("Carex", 220), ("Hieracium", 160), ("Taraxacum", 120), ("Ranunculus", 90),
          ("Saxifraga", 80), ("Potentilla", 70), ("Alchemilla", 60), ("Euphorbia", 60),
          ("Veronica", 50), ("Festuca", 50), ("Rubus", 40)]
STEMS = """acu alp arv aqu bor cam cap dig flav glauc hirt lap mont nigr pall prat
rup silv ten vir rigid spars lucid crisp""".split()
JOINS = ["", "i", "o", "ul", "ell", "in"]
ENDINGS = "a ata ifolia iformis oides ensis icola um ina ella osa escens".split()


def second_word(rng):
    """A made-up second word of two to four syllables, capitalised."""
    word = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 4)))
    return word.capitalize()


def names(count, rng, long_every=0):
    """count distinct two-word names; every long_every-th gets a long tail."""
    made, seen = [], set()
    while len(made) < count:
        name = rng.choice(FIRST) + " " + second_word(rng)
        if long_every and len(made) % long_every == 0:
            name += " of the " + second_word(rng) + " " + second_word(rng) + " Valley"
        if name not in seen:
            seen.add(name)
            made.append(name)
    return made


def genus_names(rng):
    """The genus list's 1000 distinct names, each of at most 30 bytes."""
    made = []
    for genus, count in GENERA:
        epithets = set()
        while len(epithets) < count:
            epithet = rng.choice(STEMS) + rng.choice(JOINS) + rng.choice(ENDINGS)
            if len(genus) + 1 + len(epithet) <= 30:
                epithets.add(epithet)
        made += [f"{genus} {e}" for e in sorted(epithets)]
    assert len(made) == 1000 and any(len(n) > 20 for n in made)
    return made


def one_set(lines):
    """Input of one data set."""
    return "1\n\n" + "\n".join(lines) + "\n"


def write(folder, name, text):
    (folder / name).write_text(text)


def make(folder, smoke=False, crafted_command=None, big=None):
    """Writes the inputs into folder, each group unless it is there already.

    smoke: a hundredth of the lines, two sizes of the sweep, and not the big
    group (big=True makes it all the same, big=False leaves it out of a full
    set too). Returns the groups that are there, with a message for each
    that is not.
    """
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    big = not smoke if big is None else big
    there = {}
    for group, make_group, wanted in ((MAIN, make_main, True), (CRAFTED, make_crafted, True),
                                      (BIG, make_big, big)):
        if not wanted:
            there[group] = "left out"
            continue
        identity = crafted_identity(crafted_command) if group == CRAFTED else ""
        if is_made(folder, group, smoke, identity):
            there[group] = ""
            continue
        print(f"making the {group} inputs in {folder}", flush=True)
        try:
            make_group(folder, smoke, crafted_command)
        except Unavailable as why:
            there[group] = str(why)
            print(f"skipping the {group} inputs: {why}")
            continue
        (folder / stamp_file(group)).write_text(stamp(group, smoke, identity))
        there[group] = ""
    return there


def make_main(folder, smoke, _crafted_command):
    """The main inputs. Each keeps its bytes when another is added, which draws from a generator of its own."""
    scale = SMOKE_SCALE if smoke else 1
    rng = random.Random(2026)

    def lines(n):
        return n // scale

    few = ["Heron", "Lynx", "Badger", "Otter", "Red Fox", "Roe Deer", "Hare", "Stoat", "Mole", "Vole"]
    few_lines = [rng.choice(few) for _ in range(lines(2_000_000))]
    write(folder, "few.txt", one_set(few_lines))
    write(folder, FEW_X5, one_set(few_lines * 5))
    write(folder, TINY, one_set(["Heron"]))

    pool = names(200, rng)
    first_words = sorted({n.split()[0] for n in pool})
    assert len(first_words) == len(FIRST), first_words
    weights = [1 / (i + 1) for i in range(len(pool))]  # a few common, many rare
    write(folder, "realistic.txt", one_set(rng.choices(pool, weights, k=lines(1_000_000))))

    thousand = names(1000, rng)
    limit_lines = [rng.choice(thousand) for _ in range(lines(1_000_000))]
    write(folder, "limit.txt", one_set(limit_lines))
    write(folder, "limit_x5.txt", one_set(limit_lines * 5))

    many = names(300_000 // scale, rng, long_every=10)
    write(folder, "beyond.txt", one_set(rng.choice(many) for _ in range(lines(1_000_000))))

    sets = ["\n".join(rng.choices(pool, weights, k=20)) for _ in range(lines(100_000))]
    write(folder, "small_sets.txt", f"{len(sets)}\n\n" + "\n\n".join(sets) + "\n")

    # Inputs added later draw from generators of their own, so that the ones
    # above and the sweep keep their bytes.
    codes_rng = random.Random(9001)
    codes = [f"S{i:04d}_R1" for i in range(1, 1001)]
    write(folder, "codes.txt", one_set(codes_rng.choice(codes) for _ in range(lines(1_000_000))))

    genus_rng = random.Random(9002)
    genus = genus_names(genus_rng)
    write(folder, "genus.txt", one_set(genus_rng.choice(genus) for _ in range(lines(1_000_000))))

    for distinct in sweep(smoke):
        pool_d = names(distinct, rng)
        write(folder, sweep_file(distinct), one_set(rng.choice(pool_d) for _ in range(lines(1_000_000))))


class Unavailable(Exception):
    """A group's inputs cannot be made here."""


def crafted_generator(command):
    """crafted_names(count, seed) of the command, or of bench/crafted.py without one."""
    if command:
        def from_command(count, seed):
            done = subprocess.run(shlex.split(command) + [str(count), str(seed)], stdout=subprocess.PIPE, check=True)
            return done.stdout.split(b"\n")[:-1]
        return from_command
    module = crafted_module()

    def from_module(count, seed):
        try:
            return module.crafted_names(count, seed)
        except module.Unavailable as why:
            raise Unavailable(str(why)) from None
    return from_module


def crafted_module():
    found = importlib.util.spec_from_file_location("crafted", Path(__file__).resolve().parent / "crafted.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def crafted_identity(command):
    """What names the crafted names' generator in their stamp."""
    return f"command {command}" if command else crafted_module().identity()


def crafted_counts(smoke):
    """The crafted inputs' distinct names: at the table's limit and past it.

    A smoke run keeps the limit's 1000 and takes 2000 for past it, so that
    both sides of the limit are still tried on its 10 000 lines.
    """
    return (1000, 2000) if smoke else (1000, 100_000)


def crafted_file(kind, distinct):
    """The file of the random or crafted names, named for the full set's count of distinct names."""
    return f"{kind}_{distinct}.txt"


def every_name_then_random(pool, n, rng):
    """n lines that hold every name of pool at least once, in random order."""
    picked = list(pool) + [rng.choice(pool) for _ in range(n - len(pool))]
    rng.shuffle(picked)
    return picked


def make_crafted(folder, smoke, crafted_command):
    """Random names of 16 printable bytes beside crafted ones of the same count.

    Every name is on at least one line, so that the count of distinct names
    is the one the file is named for.
    """
    generate = crafted_generator(crafted_command)
    lines = 1_000_000 // (SMOKE_SCALE if smoke else 1)
    for full, distinct, seed in zip((1000, 100_000), crafted_counts(smoke), (1, 2)):
        rng = random.Random(9100 + seed)
        crafted = generate(distinct, seed)
        if len(set(crafted)) != distinct:
            raise SystemExit(f"the crafted names' generator gave {len(set(crafted))} distinct names, not {distinct}")
        seen, made = set(crafted), []
        while len(made) < distinct:  # of the crafted names' alphabet and length
            name = bytes(rng.randrange(0x21, 0x7f) for _ in range(16))
            if name not in seen:
                seen.add(name)
                made.append(name)
        module = crafted_module()
        try:
            known = module.known_key_names(distinct, seed, "top16" if full == 1000 else "low14")
        except module.Unavailable as why:
            raise Unavailable(str(why)) from None
        for kind, pool in (("random", made), ("crafted", crafted), ("known", known)):
            body = b"\n".join(every_name_then_random(pool, lines, rng))
            (folder / crafted_file(kind, full)).write_bytes(b"1\n\n" + body + b"\n")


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


def species_names(count, rng, trinomials=0.05):
    """count distinct species names: a genus and an epithet, some with a subspecies."""
    genera = sorted({s + e for s in GENUS_STARTS for e in GENUS_ENDS})
    epithets = EPITHETS + sorted({s + j + e for s in STEMS for j in JOINS for e in ENDINGS})
    made, seen = [], set()
    while len(made) < count:
        name = rng.choice(genera) + " " + rng.choice(epithets)
        if rng.random() < trinomials:
            name += " " + rng.choice(epithets)
        if name not in seen:
            seen.add(name)
            made.append(name)
    return made


DUMP_BYTES = 1_000_000_000
CHUNK = 1_000_000  # lines written at a time


def make_big(folder, _smoke, _crafted_command):
    """The dump and the 5 M distinct names, written a chunk of lines at a time."""
    rng = random.Random(9200)
    # An occurrence dump: a few species are most of the records, and most
    # species are rare (Zipf's law over their ranks).
    species = species_names(20_000, rng)
    cumulative = list(itertools.accumulate(1 / (rank + 1) for rank in range(len(species))))
    with open(folder / "dump.txt", "w") as out:
        out.write("1\n\n")
        written = 0
        while written < DUMP_BYTES:
            chunk = "\n".join(rng.choices(species, cum_weights=cumulative, k=CHUNK)) + "\n"
            out.write(chunk)
            written += len(chunk)

    rng = random.Random(9201)
    many = species_names(5_000_000, rng, trinomials=0.3)
    picked = every_name_then_random(many, 10_000_000, rng)
    with open(folder / "distinct_5m.txt", "w") as out:
        out.write("1\n\n")
        for at in range(0, len(picked), CHUNK):
            out.write("\n".join(picked[at:at + CHUNK]) + "\n")


def sweep(smoke=False):
    """The sweep's numbers of distinct names."""
    return SMOKE_SWEEP if smoke else SWEEP


def sweep_file(distinct):
    return f"sweep_{distinct}.txt"


def stamp_file(group):
    return f"made-{group}.txt"


def stamp(group, smoke, identity=""):
    """What a folder holds in the group's stamp file once the group is made."""
    size = "smoke" if smoke else "full"
    return f"census benchmark inputs, {group} group, version {VERSION[group]}, {size}\n{identity}\n"


def is_made(folder, group, smoke=False, identity=""):
    """True when folder holds this version of the group's inputs, of that size and generator."""
    try:
        return (Path(folder) / stamp_file(group)).read_text() == stamp(group, smoke, identity)
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default="build-bench/inputs",
                        help="where to write them (default: %(default)s)")
    parser.add_argument("--smoke", action="store_true",
                        help=f"a {SMOKE_SCALE}th of the lines and {len(SMOKE_SWEEP)} sizes of the sweep, "
                             "for a quick check; no big inputs")
    parser.add_argument("--no-big", dest="big", action="store_false", default=None,
                        help="leave out the 1 GB dump and the 5 M distinct names")
    parser.add_argument("--crafted-command", metavar="CMD",
                        help="make the crafted names with CMD COUNT SEED instead of bench/crafted.py")
    args = parser.parse_args()
    there = make(args.folder, args.smoke, args.crafted_command, args.big)
    return 1 if any(why and why != "left out" for why in there.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
