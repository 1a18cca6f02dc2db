#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Finds shares whose double depends on the format they are formed in.

Usage: double_roundings.py [--count N] [--seed S]

The share is tally * 100 / total rounded to the x87's 64-bit significand,
then to double. A machine whose long double is IEEE quad (113 bits), or
plain double, rounds differently for a few: prints, for N of them, the
tally, the total and the doubles of the three routes, for the unit tests'
table of shares that every machine must form alike.
"""
import argparse
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from model import round_to_bits  # noqa: E402
from fractions import Fraction  # noqa: E402


def route(tally, total, bits):
    """The double a machine with a bits-bit significand prints."""
    product = round_to_bits(Fraction(tally * 100), bits)
    return float(round_to_bits(round_to_bits(product / total, bits), 53))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    found = 0
    while found < args.count:
        total = rng.randrange(2, 1 << rng.choice([20, 32, 40, 50, 62]))
        tally = rng.randrange(1, total + 1)
        extended, quad, double = (route(tally, total, bits) for bits in (64, 113, 53))
        if extended != quad:
            found += 1
            print(f"{{{tally}, {total}, {extended.hex()}}}, // quad {quad.hex()}, double {double.hex()}")


if __name__ == "__main__":
    main()
