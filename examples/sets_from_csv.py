#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""census's input from a spreadsheet's CSV export: a data set a site.

Usage: python3 sets_from_csv.py EXPORT.csv SITE-COLUMN NAME-COLUMN SITES.txt

The columns are named as in the export's first row. Writes census's input
to standard output, each site's names in the order of their rows, and the
sites, in the same order and one a line, to SITES.txt. Blanks around a
cell are dropped, a line break inside a cell becomes a space, and a row
whose site or name is empty is skipped; standard error says how many of
each there were.
"""
import csv
import re
import sys

PROGRAM = "sets_from_csv.py"


def fail(why):
    sys.exit(f"{PROGRAM}: {why}")


def plural(n, one, many):
    return f"{n} {one if n == 1 else many}"


def main(export, site_column, name_column, sites_file):
    sites = {}  # each site's names, in the order the sites first came
    folded = 0
    skipped = {site_column: 0, name_column: 0}
    # utf-8-sig drops a byte order mark; newline="" leaves the line breaks
    # to the csv module, which ends a row only outside quotes.
    with open(export, newline="", encoding="utf-8-sig") as rows:
        table = csv.DictReader(rows)
        for column in (site_column, name_column):
            if column not in (table.fieldnames or []):
                fail(f"{export} has no column {column!r}; its columns are "
                     + ", ".join(repr(c) for c in table.fieldnames or []))
        for row in table:
            cells = {}
            for column in (site_column, name_column):
                text = (row[column] or "").strip()
                # An empty line would end a data set, and a line break
                # would make two names of one.
                one_line = re.sub(r"\s*[\r\n]+\s*", " ", text)
                folded += one_line != text
                cells[column] = one_line
            empty = [column for column, text in cells.items() if text == ""]
            if empty:
                skipped[empty[0]] += 1
                continue
            site, name = cells[site_column], cells[name_column]
            sites.setdefault(site, []).append(name)

    if folded:
        print(f"{PROGRAM}: {plural(folded, 'cell', 'cells')} held a line break, "
              "folded to a space", file=sys.stderr)
    for column, n in skipped.items():
        if n:
            print(f"{PROGRAM}: skipped {plural(n, 'row', 'rows')} with no {column}", file=sys.stderr)
    with open(sites_file, "w", encoding="utf-8", newline="\n") as out:
        out.writelines(site + "\n" for site in sites)
    out = open(sys.stdout.fileno(), "w", encoding="utf-8", newline="\n", closefd=False)
    out.write(f"{len(sites)}\n")
    for names in sites.values():
        out.write("\n" + "".join(name + "\n" for name in names))
    out.flush()


if __name__ == "__main__":
    if len(sys.argv) != 5:
        fail("usage: python3 sets_from_csv.py EXPORT.csv SITE-COLUMN NAME-COLUMN SITES.txt")
    main(*sys.argv[1:])
