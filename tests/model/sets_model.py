#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""A plain model of census-sets, written apart from it, for differential tests.

sets(options, data) gives (stdout, groups, stderr, status) for the table
data read with the options, a dict: name, groups (a list), weight, list,
delimiter (None to find it), raw, quoted, ragged, empty_count (None for an
error), missing (a list of texts), encoding ("utf-8", "cp1252", "latin1",
"utf-16"), windows (census-sets.exe, whose census ends its input at a
Ctrl+Z), gzip (False for a build without a gzip library). It reads the
table a character at a time, as a state machine, after gzip's members are
inflated with Python's zlib and UTF-16 decoded with its codec, and the
whole table before it looks at the rows' field counts.
"""
import zlib

BLANKS = b" \t\r\n\v\f"
OTHER = ("if the file is in Windows's code page 1252, read it with -e cp1252, "
         "or with -e latin1 for ISO-8859-1")
UTF16 = "the input is UTF-16 (it begins with a byte order mark): read it with -e utf-16"
UTF16_UNMARKED = ("the input looks like UTF-16 without a byte order mark (every other byte of its start is NUL): "
                  "read it with -e utf-16")
NOT_UTF16 = ("-e utf-16, but the input is not UTF-16: it has no byte order mark, and no NUL byte in its start, "
             "as the UTF-16 of a header's delimiters and line breaks has")
RUNS = ("they come in runs, as letters of a code page census-sets does not read do (Cyrillic, Greek, or two "
        "bytes a letter, as East Asian code pages have): save the table as UTF-8, or convert it with "
        "iconv -f CODE-PAGE -t UTF-8")
MAC_ROMAN = ("they look like Mac Roman, as Excel for Mac's \"CSV (Macintosh)\" writes, which census-sets does not "
             "read: save the table as \"CSV UTF-8\", or convert it with iconv -f MACINTOSH -t UTF-8")
MIXED = ("the rest of the table is UTF-8, which -e cp1252 would misread: mend these bytes, typed in another "
         "character set, in a UTF-8 editor")
CTRL_Z = "a Ctrl+Z byte (0x1A), which would end census's input there, as Windows reads it"
# The starts of inputs that are no table, and what is said of them.
FOREIGN = [
    (b"BZh", "the input is bzip2-compressed: bzip2 -dc FILE | census-sets ..."),
    (b"\xfd7zXZ", "the input is xz-compressed: xz -dc FILE | census-sets ..."),
    (b"\x28\xb5\x2f\xfd", "the input is zstd-compressed: zstd -dc FILE | census-sets ..."),
    (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", "the input is an Excel 97-2003 workbook (.xls), not a table: save "
     "its sheet from Excel as \"CSV UTF-8\", and read that"),
    (b"PK\x05\x06", "the input is an empty zip archive: no table in it"),
]
MOST = 2**63 - 1


class Failure(Exception):
    pass


def rows(data, delimiter, quotes, line=1):
    """Each row as (number, first line, fields, offset past it), fields as (bytes, has a line
    break, the line it begins on); a blank line as fields None. Raises Failure(line) for a
    quote never closed, the line it opened on."""
    at, row, n = 0, 0, len(data)
    while at < n:
        row += 1
        start_line = line
        if data[at] in b"\r\n":
            at += 2 if data[at:at + 2] == b"\r\n" else 1
            line += 1
            yield row, start_line, None, at
            continue
        fields = []
        while True:
            text, breaks, field_line = bytearray(), False, line
            if quotes and at < n and data[at] == ord('"'):
                at += 1
                while True:
                    if at >= n:
                        raise Failure(field_line)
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
            fields.append((bytes(text), breaks, field_line))
            if at < n and delimiter is not None and data[at] == delimiter:
                at += 1
                continue
            if at < n:
                at += 2 if data[at:at + 2] == b"\r\n" else 1
                line += 1
            break
        yield row, start_line, fields, at


def tidy(text, breaks, tally, line=None):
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
    if encoding in ("utf-8", "utf-16"):  # a UTF-16 table's is UTF-8 once read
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


def code_page_utf8(text, encoding):
    """text in a code page as UTF-8, NUL bytes and all."""
    return decode(text.replace(b"\0", b"\1"), encoding).replace(b"\1", b"\0")


def where(line):
    return f"line {line}"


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


TAB_Q = "; if the table's cells are quoted, as Excel's tab export writes them, -q reads the quotes"
HEADERS = "the header's"
RAGGED = "quote the cells that hold the delimiter, or leave out the fields past the header's with --ragged"


def parse_count(text):
    """The count, "not whole" or "too large"."""
    digits = len(text) - len(text.lstrip(b"0123456789"))
    rest = text[digits:]  # nothing, or a point and zeros, as pandas writes 2.0
    if digits == 0 or (rest and not (rest[:1] == b"." and set(rest[1:]) <= {ord("0")})):
        return "not whole"
    count = int(text[:digits])
    return "too large" if count > MOST else count


def gunzip(data):
    """The gzip members of data inflated, one after another."""
    out = b""
    while data:
        if data[0] != 0x1f:
            raise Failure("the gzip data is followed by bytes that are not gzip's")
        member = zlib.decompressobj(16 + zlib.MAX_WBITS)
        try:
            out += member.decompress(data)
        except zlib.error:
            raise Failure("the gzip data is corrupt: it fails gzip's own checks") from None
        if not member.eof:
            raise Failure("the gzip data ends before its end: is the file cut short?")
        data = member.unused_data
    return out


def nul_places(data):
    start = data[:512]
    pairs = len(start) // 2
    return pairs, sum(start[2 * k] == 0 for k in range(pairs)), sum(start[2 * k + 1] == 0 for k in range(pairs))


def from_utf16(data, asked):
    """data, UTF-16 with or without its mark, as UTF-8; its mark as UTF-8's."""
    marked = data[:2] in (b"\xff\xfe", b"\xfe\xff")
    if not asked:
        raise Failure(UTF16 if marked else UTF16_UNMARKED)
    pairs, first, second = nul_places(data)
    if not marked and first + second == 0:
        raise Failure(NOT_UTF16)
    big = data[:2] == b"\xfe\xff" if marked else first > second
    try:
        return data.decode("utf-16-be" if big else "utf-16-le").encode("utf-8")
    except UnicodeDecodeError as e:
        if e.reason in ("truncated data", "unexpected end of data"):
            raise Failure(f"the UTF-16 ends in half a character, at byte {e.start}") from None
        raise Failure(f"the UTF-16 holds half a character (an unpaired surrogate) at byte {e.start}") from None


def open_input(o, data):
    """The table's bytes as the row reader takes them, past a UTF-8 mark."""
    if data.startswith(b"\x1f\x8b\x08"):
        if not o.get("gzip", True):
            raise Failure("the input is gzip-compressed, and this census-sets was built without gzip: "
                          "gzip -dc FILE | census-sets ...")
        data = gunzip(data)
    if data.startswith(b"PK\x03\x04"):
        raise Failure(zip_refusal(data, o.get("windows")))
    for magic, refusal in FOREIGN:
        if data.startswith(magic):
            raise Failure(refusal)
    pairs, first, second = nul_places(data)
    unmarked = pairs >= 2 and max(first, second) * 4 >= pairs * 3 and min(first, second) * 8 <= pairs
    if data[:2] in (b"\xff\xfe", b"\xfe\xff") or unmarked or o.get("encoding") == "utf-16":
        data = from_utf16(data, o.get("encoding") == "utf-16")
    return data[3:] if data.startswith(b"\xef\xbb\xbf") else data


def zip_refusal(data, windows):
    size = data[26] | data[27] << 8 if len(data) >= 30 else 0
    name = data[30:30 + size] if len(data) >= 30 + size else b""
    if name == b"[Content_Types].xml" or name.startswith((b"xl/", b"docProps/", b"_rels/")):
        return ("the input is an Excel workbook (.xlsx), not a table: save its sheet from Excel as \"CSV UTF-8\", "
                "and read that")
    if name == b"mimetype":
        return "the input is an OpenDocument file (.ods), not a table: save its sheet as CSV, and read that"
    command = "tar -xOf FILE" if windows else "unzip -p FILE"
    if not name or any(c in name for c in b'"\r\n'):
        return f"the input is a zip archive, and census-sets reads a table: {command} | census-sets ..."
    text = name.decode("utf-8", "surrogateescape")
    return (f"the input is a zip archive, whose first file is {quoted(text)}, and census-sets reads a table: "
            f"{command} \"{text}\" | census-sets ...")


def excel_separator(data):
    """The delimiter of Excel's sep= first line, and the bytes past it; None when there is none."""
    if not data.startswith(b"sep=") or len(data) == 4 or data[4] in b'"\r\n':
        return None, data
    end = 5
    if end < len(data):
        if data[end] not in b"\r\n":
            return None, data
        end += 2 if data[end:end + 2] == b"\r\n" else 1
    return data[4], data[end:]


def hint(text, after):
    """What bytes that are not UTF-8 look like, from their cell and the bytes after it."""
    utf8 = alone = runs = low = high = 0

    def letter(c):
        return ord("a") <= (c | 0x20) <= ord("z")
    for b in (text, after[:65536]):
        def fault_at(k):
            try:
                b[k:k + 4].decode("utf-8")
                return False
            except UnicodeDecodeError as e:
                return e.start == 0
        k, n = 0, len(b)
        while k < n:
            if b[k] < 0x80:
                k += 1
            elif not fault_at(k):
                utf8 += 1
                k += 4 if b[k] >= 0xf0 else 3 if b[k] >= 0xe0 else 2
            else:
                end = k + 1
                while end < n and b[end] >= 0x80 and fault_at(end):
                    end += 1
                if end - k > 1:
                    runs += end - k
                else:
                    alone += 1
                    if k > 0 and end < n and letter(b[k - 1]) and letter(b[end]):
                        if b[k] < 0xa0:
                            low += 1
                        else:
                            high += 1
                k = end
    if utf8 > alone + runs:
        return MIXED
    if runs > alone:
        return RUNS
    if low > high:
        return MAC_ROMAN
    return OTHER


def run(o, data):
    err = []
    data = open_input(o, data)
    enc = o.get("encoding", "utf-8")
    tally = {"trimmed": 0, "folded": 0}
    columns = [o.get("name", "")] + list(o.get("groups", []))
    weight = o.get("weight") or None
    missing = [m.encode() for m in o.get("missing", [])]
    given = None
    if o.get("list"):
        delimiter, quotes = None, False
    else:
        quotes = not o.get("raw")
        given, data = excel_separator(data)
        delimiter = o.get("delimiter")
        delimiter = ord(delimiter) if delimiter else given if given is not None else find_delimiter(data, quotes)
        if delimiter == ord("\t") and not o.get("quoted"):
            quotes = False  # tab-separated text has no quoting
    tab_bytes = delimiter == ord("\t") and not quotes
    first_line = 2 if not o.get("list") and given is not None else 1
    reader = rows(data, delimiter, quotes, first_line)
    header = [not o.get("list")]  # whether the next row is the header

    def next_row():
        try:
            return next(reader)
        except StopIteration:
            return None
        except Failure as f:
            if header[0]:
                raise Failure(f"{where(*f.args)}: a quote in the header is never closed") from None
            remedy = "read it without -q" if delimiter == ord("\t") else "read it with -r"
            raise Failure(f"{where(*f.args)}: a quote opened here is never closed, so the rest "
                          f"of the input would be one cell; if the file's quotes are plain bytes, {remedy}") from None

    if o.get("list"):
        index = [0]
        count_index = None
        width = None
    else:
        got = next_row()
        while got is not None and got[2] is None:
            got = next_row()
        if got is None:
            raise Failure("the table is empty: no header row names its columns")
        header[0] = False
        row, line, fields, end = got
        width = len(fields)
        names = []
        for k, (text, breaks, field_line) in enumerate(fields):
            text = tidy(text, breaks, tally)
            # A header in another code page is converted, NUL bytes and all.
            utf8 = decode(text, enc) if enc in ("utf-8", "utf-16") else code_page_utf8(text, enc)
            if utf8 is None:
                raise Failure(f"{where(field_line)}, the header's column {k + 1}: bytes that are not UTF-8; "
                              f"{hint(text, data[end:])}")
            names.append(utf8.decode("utf-8"))
        tally = {"trimmed": 0, "folded": 0}

        def column_of(wanted):
            found = [k for k, name in enumerate(names) if name == wanted]
            if len(found) > 1:
                raise Failure(f"the header names two columns {quoted(wanted)}, columns {found[0] + 1} "
                              f"and {found[1] + 1}: which one?")
            if not found:
                quotes_hint = ("; a tab table's quotes are bytes, and -q reads them as quotes"
                               if tab_bytes and any(len(n) >= 2 and n[0] == n[-1] == '"' for n in names) else "")
                raise Failure(f"no column {quoted(wanted)}; the header's columns are "
                              + ", ".join(quoted(n) for n in names) + quotes_hint)
            return found[0]
        # In the order the program looks for them: the name, the count, the groups.
        index = [column_of(columns[0])]
        count_index = column_of(weight) if weight else None
        index += [column_of(g) for g in columns[1:]]

    sets = {}  # key: [names, total]
    skipped = [0] * len(columns)  # the name's, then each group's
    skipped_counts = 0
    empty_counts = 0
    empty_lines = 0
    row_names, first = False, None  # the first data row: (line, fields)
    short, long = [0, None], [0, None]  # rows, the first one's line
    if not o.get("groups"):
        sets[b""] = [[], 0]

    def has_value(text):
        if text is None or text == b"":
            return False
        utf8 = text if enc in ("utf-8", "utf-16") else code_page_utf8(text, enc)
        return utf8 not in missing

    while True:
        got = next_row()
        if got is None:
            break
        row, line, fields, end = got
        if fields is None:
            empty_lines += 1
            continue
        if width is not None:
            if first is None:
                first = (line, len(fields))
                row_names = len(fields) == width + 1
                if row_names:
                    index = [k + 1 for k in index]
                    count_index = count_index + 1 if count_index is not None else None
            want = width + row_names
            if len(fields) != want:
                if o.get("ragged") or (len(fields) < want and not row_names):
                    tallied = short if len(fields) < want else long
                    tallied[0] += 1
                    tallied[1] = tallied[1] or line
                elif row_names:
                    raise Failure(f"line {line} has {len(fields)} fields, but line {first[0]} has {first[1]}, "
                                  "one more than the header, as R writes row names: quote the cells that hold the "
                                  f"delimiter, or read each row as line {first[0]} with --ragged"
                                  + (TAB_Q if tab_bytes else ""))
                else:
                    raise Failure(f"line {line} has {len(fields)} fields, and the header {width}: {RAGGED}"
                                  + (TAB_Q if tab_bytes else ""))

        def cell(k):
            return tidy(*fields[k][:2], tally) if k < len(fields) else None

        def line_of(k):
            return fields[k][2]
        name = cell(index[0])
        count_text = cell(count_index) if count_index is not None else None
        groups = [cell(k) for k in index[1:]]
        empty = [k for k, g in enumerate(groups) if not has_value(g)]
        if empty:
            skipped[1 + empty[0]] += 1
            continue
        if not has_value(name):
            skipped[0] += 1
            continue
        count = 1
        if count_index is not None:
            if count_text is None:
                skipped_counts += 1
                continue
            at = f"{where(line_of(count_index))}, column {quoted(weight)}"
            shown = quoted(count_text.decode("utf-8", "surrogateescape"))
            if not has_value(count_text):
                if o.get("empty_count") is None:
                    if count_text == b"":
                        raise Failure(f"{at}: the count is empty; --empty-count=N reads an empty count as N, "
                                      "0 to skip its row")
                    raise Failure(f"{at}: the count {shown} is missing; --empty-count=N reads a missing count "
                                  "as N, 0 to skip its row")
                count = o["empty_count"]
                empty_counts += 1
            else:
                count = parse_count(count_text)
                if count == "too large":
                    raise Failure(f"{at}: the count {shown} is too large: census counts up to {MOST} names in a "
                                  "data set")
                if count == "not whole":
                    raise Failure(f"{at}: the count {shown} is not a whole number of 0 or more")
        key = b""
        for k, g in enumerate(groups):
            utf8 = decode(g, enc)
            if utf8 is None:
                raise Failure(bad(line_of(index[1 + k]), columns[1 + k], g, data[end:]))
            key += utf8 + b"\n"
        entry = sets.setdefault(key, [[], 0])
        utf8 = decode(name, enc)
        if utf8 is None:
            raise Failure(bad(line_of(index[0]), None if o.get("list") else columns[0], name, data[end:]))
        if o.get("windows") and b"\x1a" in name:
            raise Failure(f"{place(line_of(index[0]), None if o.get('list') else columns[0])}: {CTRL_Z}")
        if entry[1] + count > MOST:
            label = key.replace(b"\n", b" ")[:-1].decode("utf-8", "surrogateescape")
            of = f" of the group {quoted(label)}" if key else ""
            raise Failure(f"{where(line)}: the counts{of} add up to more than {MOST}, the most census counts")
        entry[1] += count
        entry[0] += [utf8] * count

    if row_names:
        err.append(f"census-sets: line {first[0]} has one field more than the header, as R writes row names: "
                   "the first field of each row is read as its row name, and left out")
    than = "that row" if row_names else "the header"
    if short[0]:
        err.append(f"census-sets: {plural(short[0], 'row has', 'rows have')} fewer fields than {than}, "
                   f"the first on line {short[1]}" + (TAB_Q if tab_bytes else ""))
    if long[0]:
        err.append(f"census-sets: {plural(long[0], 'row has', 'rows have')} more fields than {than}, the first on "
                   f"line {long[1]}: the fields past {'its' if row_names else HEADERS} "
                   "were left out" + (TAB_Q if tab_bytes else ""))
    if tally["folded"]:
        err.append(f"census-sets: folded the line breaks in {plural(tally['folded'], 'cell', 'cells')} to spaces")
    if tally["trimmed"]:
        err.append(f"census-sets: trimmed the blanks around {plural(tally['trimmed'], 'cell', 'cells')}")
    if o.get("list"):
        if skipped[0] + empty_lines:
            words = ("empty line", "empty lines") if not missing else ("line with no name", "lines with no name")
            err.append(f"census-sets: skipped {plural(skipped[0] + empty_lines, *words)}")
    else:
        for k in list(range(1, len(columns))) + [0]:
            if skipped[k]:
                err.append(f"census-sets: skipped {plural(skipped[k], 'row', 'rows')} with no {columns[k]}")
        if skipped_counts:
            err.append(f"census-sets: skipped {plural(skipped_counts, 'row', 'rows')} with no {weight}")
        if empty_counts:
            err.append(f"census-sets: {plural(empty_counts, 'row had', 'rows had')} no count, "
                       f"read as {o['empty_count']}")
    out = b"%d\n\n" % len(sets) + b"\n".join(b"".join(n + b"\n" for n in names) for names, _ in sets.values())
    keys = b"".join(key.replace(b"\n", b"\t")[:-1] + b"\n" for key in sets) if o.get("groups") else b""
    return out, keys, "".join(e + "\n" for e in err).encode()


def place(line, column):
    return where(line) if column is None else f"{where(line)}, column {quoted(column)}"


def bad(line, column, text, after):
    at = place(line, column)
    if b"\0" in text:
        return f"{at}: a NUL byte, which would end the name there"
    return f"{at}: bytes that are not UTF-8; {hint(text, after)}"


def sets(options, data):
    """(stdout, groups, stderr, status) of census-sets on data."""
    try:
        out, keys, err = run(options, data)
        return out, keys, err, 0
    except Failure as f:
        return b"", b"", f"census-sets: {f.args[0]}\n".encode("utf-8", "surrogateescape"), 1
