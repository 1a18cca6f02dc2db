#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""A plain model of census-sets, written apart from it, for differential tests.

sets(options, data) gives (stdout, groups, stderr, status) for the table
data read with the options, a dict: name, groups (a list), weight, list,
delimiter (None to find it), raw, encoding ("utf-8", "cp1252", "latin1").
It reads the table a character at a time, as a state machine.
"""

BLANKS = b" \t\r\n\v\f"
OTHER = ("if the file is in Windows's code page 1252, read it with -e cp1252, "
         "or with -e latin1 for ISO-8859-1")
UTF16 = ("the input is UTF-16 (it begins with a byte order mark): convert it to UTF-8, "
         "with iconv -f UTF-16 -t UTF-8 or PowerShell's -Encoding utf8")
MOST = 2**63 - 1


class Failure(Exception):
    pass


def rows(data, delimiter, quotes):
    """Each row as (number, first line, fields), fields as (bytes, has a line break);
    a blank line as fields None. Raises Failure(row, line) for a quote never closed."""
    at, row, line, n = 0, 0, 1, len(data)
    while at < n:
        row += 1
        start_line = line
        if data[at] in b"\r\n":
            at += 2 if data[at:at + 2] == b"\r\n" else 1
            line += 1
            yield row, start_line, None
            continue
        fields = []
        while True:
            text, breaks = bytearray(), False
            if quotes and at < n and data[at] == ord('"'):
                at += 1
                while True:
                    if at >= n:
                        raise Failure(row, start_line)
                    c = data[at]
                    if c == ord('"'):
                        if data[at + 1:at + 2] == b'"':
                            text.append(c)
                            at += 2
                            continue
                        at += 1
                        break
                    if c == ord("\n") or (c == ord("\r") and data[at + 1:at + 2] != b"\n"):
                        line += 1
                        breaks = True
                    elif c == ord("\r"):
                        breaks = True
                    text.append(c)
                    at += 1
            while at < n and data[at] not in b"\r\n" and (delimiter is None or data[at] != delimiter):
                text.append(data[at])
                at += 1
            fields.append((bytes(text), breaks))
            if at < n and delimiter is not None and data[at] == delimiter:
                at += 1
                continue
            if at < n:
                at += 2 if data[at:at + 2] == b"\r\n" else 1
                line += 1
            break
        yield row, start_line, fields


def tidy(text, breaks, tally):
    stripped = text.strip(BLANKS)
    if stripped != text:
        tally["trimmed"] += 1
    if not breaks or not any(c in b"\r\n" for c in stripped):
        return stripped
    tally["folded"] += 1
    out, run = bytearray(), bytearray()
    for c in stripped + b"x":
        if c in BLANKS:
            run.append(c)
            continue
        if run:
            out += b" " if (b"\n" in run or b"\r" in run) else run
            run = bytearray()
        out.append(c)
    return bytes(out[:-1])


def decode(text, encoding):
    """text as UTF-8, or None when its encoding does not allow it."""
    if b"\0" in text:
        return None
    if encoding == "utf-8":
        try:
            text.decode("utf-8")
        except UnicodeDecodeError:
            return None
        return text  # Python's decoder refuses overlong forms and surrogates too
    if encoding == "latin1":
        return text.decode("latin-1").encode("utf-8")
    out = []
    for c in text:
        try:
            out.append(bytes([c]).decode("cp1252"))
        except UnicodeDecodeError:  # the five unassigned: C1 controls
            out.append(chr(c))
    return "".join(out).encode("utf-8")


def where(row, line):
    return f"row {row}" + (f" (line {line})" if row != line else "")


def quoted(name):
    return "'" + name.replace("\0", "\\0") + "'"


def plural(n, one, many):
    return f"{n} {one if n == 1 else many}"


def find_delimiter(data, quotes):
    seen = {c: 0 for c in b",;\t|"}
    data = data.lstrip(b"\r\n")  # blank lines before the header
    inside, k = False, 0
    while k < len(data):
        c = data[k]
        if inside:
            if c == ord('"'):
                if data[k + 1:k + 2] == b'"':
                    k += 1
                else:
                    inside = False
        elif c == ord('"') and quotes and (k == 0 or data[k - 1] in seen):
            inside = True
        elif c in b"\r\n":
            break
        elif c in seen:
            seen[c] += 1
        k += 1
    best = ord(",")
    for c in b",;\t|":
        if seen[c] > seen[best]:
            best = c
    return best


def run(o, data):
    err = []
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    elif data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        raise Failure(UTF16)
    enc = o.get("encoding", "utf-8")
    tally = {"trimmed": 0, "folded": 0}
    columns = [o.get("name", "")] + list(o.get("groups", []))
    weight = o.get("weight") or None
    if o.get("list"):
        delimiter, quotes = None, False
    else:
        quotes = not o.get("raw")
        delimiter = o.get("delimiter")
        delimiter = ord(delimiter) if delimiter else find_delimiter(data, quotes)
    reader = rows(data, delimiter, quotes)
    header = [not o.get("list")]  # whether the next row is the header

    def next_row():
        try:
            return next(reader)
        except StopIteration:
            return None
        except Failure as f:
            if header[0]:
                raise Failure(f"{where(*f.args)}, the header: a quote is never closed") from None
            raise Failure(f"{where(*f.args)}: a quote opened in this row is never closed, so the rest "
                          "of the input would be one cell; if the file's quotes are plain bytes, as in "
                          "tab-separated dumps, read it with -r") from None

    if o.get("list"):
        index = [0]
        count_index = None
    else:
        got = next_row()
        while got is not None and got[2] is None:
            got = next_row()
        if got is None:
            raise Failure("the table is empty: no header row names its columns")
        header[0] = False
        row, line, fields = got
        names = []
        for k, (text, breaks) in enumerate(fields):
            text = tidy(text, breaks, tally)
            # A header in another code page is converted, NUL bytes and all.
            utf8 = decode(text, enc) if enc == "utf-8" else decode(text.replace(b"\0", b"\1"), enc).replace(b"\1", b"\0")
            if utf8 is None:
                raise Failure(f"{where(row, line)}, the header, column {k + 1}: bytes that are not UTF-8; {OTHER}")
            names.append(utf8.decode("utf-8"))
        tally = {"trimmed": 0, "folded": 0}

        def column_of(wanted):
            found = [k for k, name in enumerate(names) if name == wanted]
            if len(found) > 1:
                raise Failure(f"the header names two columns {quoted(wanted)}, columns {found[0] + 1} "
                              f"and {found[1] + 1}: which one?")
            if not found:
                raise Failure(f"no column {quoted(wanted)}; the header's columns are "
                              + ", ".join(quoted(n) for n in names))
            return found[0]
        # In the order the program looks for them: the name, the count, the groups.
        index = [column_of(columns[0])]
        count_index = column_of(weight) if weight else None
        index += [column_of(g) for g in columns[1:]]

    sets = {}  # key: [names, total]
    skipped = [0] * len(columns)
    empty_lines = 0
    if not o.get("groups"):
        sets[b""] = [[], 0]
    while True:
        got = next_row()
        if got is None:
            break
        row, line, fields = got
        if fields is None:
            empty_lines += 1
            continue

        def cell(k):
            return tidy(*fields[k], tally) if k < len(fields) else b""
        name = cell(index[0])
        count_text = cell(count_index) if count_index is not None else None
        groups = [cell(k) for k in index[1:]]
        empty = [k for k, g in enumerate(groups) if g == b""]
        if empty:
            skipped[1 + empty[0]] += 1
            continue
        if name == b"":
            skipped[0] += 1
            continue
        count = 1
        if count_text is not None:
            if not count_text.isdigit() or not count_text.isascii() or int(count_text) >= 2**64:
                raise Failure(f"{where(row, line)}, column {quoted(weight)}: the count "
                              f"{quoted(count_text.decode('utf-8', 'surrogateescape'))} is not a whole number of 0 or more")
            count = int(count_text)
        key = b""
        for k, g in enumerate(groups):
            utf8 = decode(g, enc)
            if utf8 is None:
                raise Failure(bad(row, line, columns[1 + k], g))
            key += utf8 + b"\n"
        entry = sets.setdefault(key, [[], 0])
        utf8 = decode(name, enc)
        if utf8 is None:
            raise Failure(bad(row, line, None if o.get("list") else columns[0], name))
        if entry[1] + count > MOST:
            label = key.replace(b"\n", b" ")[:-1].decode("utf-8", "surrogateescape")
            of = f" of the group {quoted(label)}" if key else ""
            raise Failure(f"{where(row, line)}: the counts{of} add up to more than census counts, {MOST}")
        entry[1] += count
        entry[0] += [utf8] * count

    if tally["folded"]:
        err.append(f"census-sets: {plural(tally['folded'], 'cell held', 'cells held')} a line break, folded to a space")
    if tally["trimmed"]:
        err.append(f"census-sets: {plural(tally['trimmed'], 'cell had', 'cells had')} blanks around it, trimmed")
    if o.get("list"):
        if skipped[0] + empty_lines:
            err.append(f"census-sets: skipped {plural(skipped[0] + empty_lines, 'empty line', 'empty lines')}")
    else:
        for k in list(range(1, len(columns))) + [0]:
            if skipped[k]:
                err.append(f"census-sets: skipped {plural(skipped[k], 'row', 'rows')} with no {columns[k]}")
    out = b"%d\n\n" % len(sets) + b"\n".join(b"".join(n + b"\n" for n in names) for names, _ in sets.values())
    keys = b"".join(key.replace(b"\n", b"\t")[:-1] + b"\n" for key in sets) if o.get("groups") else b""
    return out, keys, "".join(e + "\n" for e in err).encode()


def bad(row, line, column, text):
    at = f"line {line}" if column is None else f"{where(row, line)}, column {quoted(column)}"
    if b"\0" in text:
        return f"{at}: a NUL byte, which would end the name there"
    return f"{at}: bytes that are not UTF-8; {OTHER}"


def sets(options, data):
    """(stdout, groups, stderr, status) of census-sets on data."""
    try:
        out, keys, err = run(options, data)
        return out, keys, err, 0
    except Failure as f:
        return b"", b"", f"census-sets: {f.args[0]}\n".encode("utf-8", "surrogateescape"), 1
