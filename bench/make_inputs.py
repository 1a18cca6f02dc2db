#!/usr/bin/env python3
"""Writes the benchmark inputs, the same bytes on every run, into a folder."""
import random
import sys
from pathlib import Path

FIRST = """Common Great Little Eurasian European Northern Southern Eastern Western
Lesser Greater Black White Grey Red Yellow Blue Green Golden Spotted Striped
Crested Marsh Wood Reed Sand Rock Tree Water Mountain Desert Forest Meadow
Pied Long-tailed Short-eared Bearded Hooded Barred""".split()

SYLLABLES = """war bler fin ch ti t gre be her on ow l spar row thr ush
lin net wag tai cor mo ran pip it buz zard kes trel swal lo wren ro bin
star ling gold cres plo ver cur lew snipe dun lin""".split()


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


def one_set(lines):
    """Input of one data set."""
    return "1\n\n" + "\n".join(lines) + "\n"


def write(folder, name, text):
    (folder / name).write_text(text)


def main():
    args = [a for a in sys.argv[1:] if a != "--smoke"]
    scale = 100 if "--smoke" in sys.argv[1:] else 1  # --smoke: a hundredth
    folder = Path(args[0] if args else "bench/inputs")
    folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(2026)

    def lines(n):
        return n // scale

    few = ["Heron", "Lynx", "Badger", "Otter", "Red Fox", "Roe Deer", "Hare", "Stoat", "Mole", "Vole"]
    write(folder, "few.txt", one_set(rng.choice(few) for _ in range(lines(2_000_000))))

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

    if scale > 1:
        return
    # The sweep for the throughput picture: a million lines each.
    for distinct in (10, 30, 100, 300, 1000, 3000, 10_000, 30_000, 100_000, 300_000):
        pool_d = names(distinct, rng)
        write(folder, f"sweep_{distinct}.txt", one_set(rng.choice(pool_d) for _ in range(lines(1_000_000))))


if __name__ == "__main__":
    main()
