#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Sites side by side: a column a site, a row a name, from labelled reports.

Usage: python3 side_by_side.py < LABELLED.tsv

Reads lines of a site, a name and a share, split at tabs, and writes a
table with the sites in the order they first came, the names in census's
byte order, and "-" where a site lacks a name. Each column is as wide as
its widest cell, counted in characters as a terminal shows them; the name
comes last, so that it needs no padding.
"""
import sys
import unicodedata


def width(text):
    """Columns text takes on a terminal: none for a combining accent, two
    for a wide character."""
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in text)


def padded(text, columns):
    return text + " " * (columns - width(text))


def main():
    sites = []
    shares = {}  # name: {site: share}
    for line in open(sys.stdin.fileno(), encoding="utf-8", newline=None, closefd=False):
        site, name, share = line.rstrip("\n").split("\t")
        if site not in sites:
            sites.append(site)
        shares.setdefault(name, {})[site] = share
    names = sorted(shares, key=lambda name: name.encode("utf-8"))
    rows = [[shares[name].get(site, "-") for site in sites] + [name] for name in names]
    widths = [max(width(cell) for cell in [site] + [row[k] for row in rows]) for k, site in enumerate(sites)]
    out = open(sys.stdout.fileno(), "w", encoding="utf-8", newline="\n", closefd=False)
    for row in [sites + ["name"]] + rows:
        out.write("  ".join(padded(cell, w) for cell, w in zip(row, widths)) + "  " + row[-1] + "\n")
    out.flush()


if __name__ == "__main__":
    main()
