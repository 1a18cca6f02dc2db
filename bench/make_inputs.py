#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Writes the benchmark inputs, the same bytes on every run, into a folder.

bench/run.py imports CASES, the sweep and make() from here, so that the inputs'
sizes are written down once.
"""
import argparse
import random
from pathlib import Path

SMOKE_SCALE = 100  # --smoke: a hundredth of the lines

# (label, file, what it holds at full size), in the order they are timed.
CASES = [
    ("few", "few.txt", "2 M lines, 10 names"),
    ("realistic", "realistic.txt", "1 M lines, 200 two-word names"),
    ("limit", "limit.txt", "1 M lines, 1000 names"),
    ("codes", "codes.txt", "1 M lines, 1000 sample codes of equal length and ends (S0001_R1 … S1000_R1)"),
    ("genus", "genus.txt", "1 M lines, 1000 names under 11 genera, sharing long prefixes"),
    ("beyond", "beyond.txt", "1 M lines, ~290 000 names, some over 30 bytes"),
    ("small sets", "small_sets.txt", "100 000 data sets of 20 lines"),
]
# Distinct names of the throughput sweep, a million lines each.
SWEEP = (10, 30, 100, 300, 1000, 3000, 10_000, 30_000, 100_000, 300_000)
SMOKE_SWEEP = SWEEP[:2]
# For memory: one short data set, and few.txt with five times its lines.
TINY = "tiny.txt"
FEW_X5 = "few_x5.txt"
# Bumped whenever an input changes, so that a kept folder is made anew.
VERSION = "3"
STAMP = "made.txt"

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


def make(folder, smoke=False):
    """Writes every input into folder; smoke: a hundredth of the lines, two sizes of the sweep."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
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
    write(folder, "limit.txt", one_set(rng.choice(thousand) for _ in range(lines(1_000_000))))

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
    write(folder, STAMP, stamp(smoke))


def sweep(smoke=False):
    """The sweep's numbers of distinct names."""
    return SMOKE_SWEEP if smoke else SWEEP


def sweep_file(distinct):
    return f"sweep_{distinct}.txt"


def stamp(smoke):
    """What a folder made by make(folder, smoke) holds in its STAMP file."""
    return f"census benchmark inputs, version {VERSION}, {'smoke' if smoke else 'full'}\n"


def is_made(folder, smoke=False):
    """True when folder holds this version's inputs of that size."""
    try:
        return (Path(folder) / STAMP).read_text() == stamp(smoke)
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default="bench/inputs", help="where to write them (default: %(default)s)")
    parser.add_argument("--smoke", action="store_true",
                        help=f"a {SMOKE_SCALE}th of the lines and {len(SMOKE_SWEEP)} sizes of the sweep, for a quick check")
    args = parser.parse_args()
    make(args.folder, args.smoke)


if __name__ == "__main__":
    main()
