#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""census at a terminal, a pseudo-terminal here: when standard input and
standard error are both terminals, one line on standard error says what
census waits for, before it reads; when either is a pipe, nothing. Given
arguments, a count that cannot be read says that census takes none. When
standard error is a terminal, census says how it read a framing that looks
mistaken; on a pipe it says nothing. Standard output and the status are the
same in every case.

    terminal.py path/to/census
"""

import os
import select
import subprocess
import sys
import termios
import time

LINE = ("census: reading data sets from standard input, the count first; Ctrl+D ends the input "
        "(arguments are ignored: census < survey.txt)\n")
NO_OPTIONS = " (census takes no options and reads standard input: census < survey.txt)"
END = b"\x04"  # Ctrl+D at the start of a line ends what is typed
GUARD = 20  # seconds; only a guard, against a census that never answers

SURVEY = b"1\n\nHeron\nLynx\n"
REPORT = "Heron 50.0000\nLynx 50.0000\n"

# How census read a framing that looks mistaken.
IGNORED = "census: the line after the count is not empty: it is ignored, and the data sets begin after it\n"


def count_note(count):
    return f"census: the count's line holds more than a number: read as {count}, and the rest of the line ignored\n"


def short_note(read, declared):
    last = "the last is" if declared - read == 1 else f"the last {declared - read} are"
    return f"census: the input ended after {read} of the {declared} data sets its count declared: {last} reported empty\n"


# A status code log, a headerless tab log and a census-sets output cut short.
CODES = b"200\n404\n200\n"
CODES_REPORT = "200 100.0000\n" + "\n" * 199
LOG = b"2026-06-06\t12:00\tGET\n2026-06-06\t12:01\tPOST\n2026-06-06\t12:02\tGET\n"
LOG_REPORT = "2026-06-06\t12:02\tGET 100.0000\n" + "\n" * 2025
CUT = b"3\n\nCoot\nMallard\n\nCoot\nHer"
CUT_REPORT = "Coot 50.0000\nMallard 50.0000\n\nCoot 50.0000\nHer 50.0000\n\n"


def pseudo_terminal():
    """A pseudo-terminal that does not echo, so that its master reads
    what census writes to it alone."""
    master, slave = os.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    return master, slave


def read_terminal(master, until, deadline):
    """What the terminal shows until it holds until, or census has closed
    it, or the guard runs out; as text, its CR LF ends made LF."""
    shown = b""
    while time.monotonic() < deadline:
        if until is not None and until.encode() in shown.replace(b"\r\n", b"\n"):
            break
        ready, _, _ = select.select([master], [], [], 0.1)
        if not ready:
            continue
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO: every writer has closed the slave
            break
        if not chunk:
            break
        shown += chunk
    return shown.replace(b"\r\n", b"\n").decode()


def run(census, args, streams, typed):
    """Runs census with args, each of its streams ("in", "out", "err") on
    the terminal when streams names it and on a pipe otherwise, and types
    or pipes typed. Returns what the terminal showed, stdout, stderr (those
    on pipes) and the status."""
    master, slave = pseudo_terminal()
    deadline = time.monotonic() + GUARD
    on = {s: slave if s in streams else subprocess.PIPE for s in ("in", "out", "err")}
    census_process = subprocess.Popen([census, *args], stdin=on["in"], stdout=on["out"], stderr=on["err"])
    os.close(slave)
    shown = ""
    if "in" in streams:
        # The line, where one is due, comes before census reads: wait for it
        # before typing anything.
        if "err" in streams:
            shown = read_terminal(master, LINE, deadline)
        os.write(master, typed + END)
    else:
        census_process.stdin.write(typed)
        census_process.stdin.close()
    out = census_process.stdout.read().decode() if "out" not in streams else ""
    err = census_process.stderr.read().decode() if "err" not in streams else ""
    status = census_process.wait(max(deadline - time.monotonic(), 1))
    shown += read_terminal(master, None, time.monotonic() + GUARD)
    os.close(master)
    return shown, out, err, status


def main():
    census = sys.argv[1]
    try:
        for end in os.openpty():
            os.close(end)
    except OSError as e:  # a chroot without /dev/pts, say
        print(f"no pseudo-terminal ({e}): skipped")
        return 77
    missing = "census: missing count of data sets" + NO_OPTIONS + "\n"
    not_count = "census: input does not begin with a count of data sets" + NO_OPTIONS + "\n"
    # name, arguments, streams on the terminal, typed or piped, what the
    # terminal shows, stdout, stderr (on pipes), status
    cases = [
        ("at a terminal: the line, then the report",
         [], {"in", "err"}, SURVEY, LINE, REPORT, "", 0),
        ("the report on the terminal too",
         [], {"in", "out", "err"}, SURVEY, LINE + REPORT, "", "", 0),
        ("--help at a terminal: the same line, and the input read",
         ["--help"], {"in", "err"}, SURVEY, LINE, REPORT, "", 0),
        ("an operand, and nothing typed: the line, and the message says why",
         ["survey.txt"], {"in", "err"}, b"", LINE + missing, "", "", 1),
        ("standard error on a pipe: nothing on it",
         ["--help"], {"in"}, SURVEY, "", REPORT, "", 0),
        ("standard input from a pipe: nothing on the terminal",
         [], {"err"}, SURVEY, "", REPORT, "", 0),
        ("standard input from a pipe, an option and names first: the message alone",
         ["-h"], {"err"}, b"Heron\n", not_count, "", "", 1),
        ("no terminal at all: nothing on standard error",
         ["--version"], set(), SURVEY, "", REPORT, "", 0),
        ("1,000 for a count, standard error at a terminal: read as 1, and said",
         [], {"err"}, b"1,000\n\nHeron\nLynx\n", count_note(1), REPORT, "", 0),
        ("a line after the count, and fewer data sets than it: both said",
         [], {"err"}, CODES, IGNORED + short_note(1, 200), CODES_REPORT, "", 0),
        ("a tab log dated 2026-06-06: its count, the line ignored, the data sets missing",
         [], {"err"}, LOG, count_note(2026) + IGNORED + short_note(1, 2026), LOG_REPORT, "", 0),
        ("an input cut short, the report on the terminal too: the note after it",
         [], {"out", "err"}, CUT, CUT_REPORT + short_note(2, 3), "", "", 0),
        ("the count's framing right, one data set empty: nothing said",
         [], {"err"}, b"2\n\n\nHeron\nLynx\n", "", "\n" + REPORT, "", 0),
        ("all three with standard error on a pipe: nothing on it",
         [], set(), b"3,000\n404\nHeron\nLynx\n", "", REPORT + "\n\n", "", 0),
        ("a cut input, the report on the terminal, standard error on a pipe: nothing on it",
         [], {"out"}, CUT, CUT_REPORT, "", "", 0),
    ]
    failed = 0
    for name, args, streams, typed, want_shown, want_out, want_err, want_status in cases:
        got = run(census, args, streams, typed)
        if got == (want_shown, want_out, want_err, want_status):
            print(f"ok: {name}")
        else:
            failed += 1
            print(f"FAIL: {name}\n  got      {got!r}\n  expected {(want_shown, want_out, want_err, want_status)!r}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
