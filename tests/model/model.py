#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""A plain model of census, written apart from it, for differential tests.

census(data) gives (stdout, stderr, status) for the bytes data on stdin.
Run as a script it filters stdin to stdout like census itself.
"""
import sys
from fractions import Fraction

WHITE = b" \t\n\v\f\r"


def round_to_bits(x, bits):
    """x > 0 rounded to the nearest number with a bits-bit significand, ties to even."""
    exponent = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** exponent > x:
        exponent -= 1
    scale = Fraction(2) ** (bits - 1 - exponent)  # puts the significand in [2^(bits-1), 2^bits)
    scaled = x * scale
    whole, rest = divmod(scaled.numerator, scaled.denominator)
    if 2 * rest > scaled.denominator or (2 * rest == scaled.denominator and whole % 2 == 1):
        whole += 1
    return Fraction(whole) / scale


def share_text(tally, total):
    """tally * 100 / total in x87 extended precision, then as a double, as %.4f."""
    extended = round_to_bits(Fraction(tally * 100, total), 64)
    return b"%.4f" % float(round_to_bits(extended, 53))


def read_count(data):
    """(count, position after it) or (error message, None)."""
    at = 3 if data.startswith(b"\xef\xbb\xbf") else 0  # a byte order mark is passed over
    while at < len(data) and data[at] in WHITE:
        at += 1
    if at == len(data):
        return "missing count of data sets", None
    start = at
    if data[at:at + 1] in (b"+", b"-"):
        at += 1
    digits = at
    while at < len(data) and 48 <= data[at] <= 57:
        at += 1
    if at == digits:
        return "input does not begin with a count of data sets", None
    count = int(data[start:at])
    if not -2**31 <= count < 2**31:
        return "count of data sets does not fit a 32-bit integer", None
    return count, at


def lines_of(data):
    """The lines of data, each with whether a line feed ended it."""
    pieces = data.split(b"\n")
    lines = [(piece, True) for piece in pieces[:-1]]
    if pieces[-1] != b"":  # bytes after the last line feed form a last line
        lines.append((pieces[-1], False))
    return lines


def census(data):
    count, at = read_count(data)
    if at is None:
        return b"", b"census: " + count.encode() + b"\n", 1

    lines = lines_of(data[at:])[2:]  # the rest of the count's line, and the next
    out, next_line = [], 0
    for t in range(count):
        if next_line == len(lines):  # used up: the rest are empty data sets
            out.append(b"\n" * (count - 1 - t))
            break
        tally = {}
        while next_line < len(lines):
            line, ended_by_lf = lines[next_line]
            next_line += 1
            if ended_by_lf and line.endswith(b"\r"):
                line = line[:-1]
            name = line.split(b"\0")[0]
            if name == b"":
                break
            tally[name] = tally.get(name, 0) + 1
        total = sum(tally.values())
        for name in sorted(tally):
            out.append(name + b" " + share_text(tally[name], total) + b"\n")
        if t < count - 1:
            out.append(b"\n")
    return b"".join(out), b"", 0


if __name__ == "__main__":
    stdout, stderr, status = census(sys.stdin.buffer.read())
    sys.stdout.buffer.write(stdout)
    sys.stderr.buffer.write(stderr)
    sys.exit(status)
