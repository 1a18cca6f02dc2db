#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Runs every command that the Windows zip's README.txt, census.html and
census-sets.html show, as a user would type it, in a copy of the unpacked
folder, and checks that each prints what the page shows under it, in
PowerShell 5.1 and 7 alike for the manuals. Both
manuals open with their first example, name Windows's own commands with
their /? and carry the changelog's date.

cmd.exe's commands run under wine's cmd.exe. PowerShell does not run here,
so for each of its commands the bytes that PowerShell 5.1 and 7 would hand
census.exe are made here, as each of them encodes its strings, or passes
on census-sets.exe's output, and the report census.exe writes is read back
as each would decode it. The page's
sentences on what happens without its settings are checked the same way.

usage: windows_pages.py unpacked-folder"""
import html
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

# The checks' outcomes, (name, ok, details), a list for each thread.
outcomes = threading.local()


def check(name, ok, details=""):
    outcomes.found.append((name, ok, details))


def gathered(part, *args):
    """The outcomes of one part of the checks, run in a thread of its own."""
    outcomes.found = []
    try:
        part(*args)
    except Exception as error:  # a page this test cannot read is a failure too
        check("%s raised %r" % (part.__name__, error), False)
    return outcomes.found


def wine(folder, program, data=None, merged=False):
    """(stdout, stderr, status) of a Windows program run in folder, merged
    putting its standard error on its standard output, as a console shows
    both; again when wine, under load, could not start it."""
    for _ in range(3):
        run = subprocess.run(["wine"] + program, cwd=folder, input=data, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT if merged else subprocess.PIPE,
                             env=dict(os.environ, WINEDEBUG="-all"))
        if not run.stdout.startswith(b"Application could not be started"):
            break
    return run.stdout, run.stderr or b"", run.returncode


def cmd(folder, lines, where, merged=False):
    """Runs cmd.exe's command lines, PowerShell's cmd /c ones as well, from
    one batch file, so that their quotes reach cmd.exe as typed and cmd.exe
    starts once; checks each one's output and status against the page's,
    with its standard error when merged, as the page shows it."""
    if not lines:
        return
    script = b"@echo off\r\n"
    for line, _ in lines:
        script += line.split("> ", 1)[1].encode() + b"\r\n" + b"echo " + MARK + b" %errorlevel%\r\n"
    with open(os.path.join(folder, "commands.cmd"), "wb") as batch:
        batch.write(script)
    out, err, status = wine(folder, ["cmd", "/c", "commands.cmd"], merged=merged)
    os.remove(os.path.join(folder, "commands.cmd"))
    pieces = re.split(re.escape(MARK) + rb" (\d+)\r\n", out)
    for k, (line, want) in enumerate(lines):
        got, code = (pieces[2 * k], pieces[2 * k + 1]) if 2 * k + 1 < len(pieces) else (b"", b"missing")
        check(where + ": " + line.replace("\n", " "), got == shown(want) and code == b"0",
              "status %s, out %r" % (code.decode(), got[:200]))
    if merged:
        check(where + ": cmd.exe ran the commands", status == 0, "status %d" % status)
    else:
        check(where + ": nothing on standard error", not err and status == 0, repr(err[:200]))


MARK = b"===census-step==="


def shown(lines):
    """The bytes a console program writes for lines, as census.exe ends them."""
    return b"".join(line.encode() + b"\r\n" for line in lines)


# PowerShell as it hands strings to a native program and reads its output
# back: each string is encoded as $OutputEncoding says and followed by CR LF;
# the output is decoded as [Console]::OutputEncoding says and split into
# lines. On 5.1 $OutputEncoding is US-ASCII, every other character a '?';
# on 7 it is UTF-8 without a mark. [Console]::OutputEncoding is the
# console's OEM code page, 437 in the United States, on both.

def ascii_or_question_marks(text):
    return "".join(c if ord(c) < 128 else "?" for c in text).encode("ascii")


def cp1252(data):
    """Windows's code page 1252, its five unassigned bytes as .NET reads them."""
    return "".join(chr(b) if b in (0x81, 0x8d, 0x8f, 0x90, 0x9d) else bytes([b]).decode("cp1252") for b in data)


class Session:
    """A PowerShell window: its version and whether the page's encoding
    line has been typed in it."""

    def __init__(self, version, utf8=False, mark=False):
        self.version = version
        self.sends_utf8 = utf8  # $OutputEncoding is UTF-8
        self.reads_utf8 = utf8  # [Console]::OutputEncoding is UTF-8
        self.mark = mark  # $OutputEncoding is [Text.Encoding]::UTF8, which begins with a mark

    def send(self, strings):
        if self.sends_utf8 or self.version == "7":
            data = b"".join(s.encode() + b"\r\n" for s in strings)
            return (b"\xef\xbb\xbf" if self.mark else b"") + data
        return b"".join(ascii_or_question_marks(s) + b"\r\n" for s in strings)

    def receive(self, data):
        text = data.decode("utf-8", "replace") if self.reads_utf8 else data.decode("cp437")
        return text.splitlines()

    def get_content(self, path, utf8_option):
        """Get-Content's lines: a byte order mark says the encoding; without
        one 5.1 reads code page 1252 unless told UTF8, 7 reads UTF-8."""
        with open(path, "rb") as file:
            data = file.read()
        if data.startswith(b"\xef\xbb\xbf"):
            text = data[3:].decode()
        elif data.startswith(b"\xff\xfe"):
            text = data[2:].decode("utf-16-le")
        elif self.version == "5.1" and not utf8_option:
            text = cp1252(data)
        else:
            text = data.decode()
        return text.splitlines()

    def set_content_utf8(self, path, lines):
        """Set-Content -Encoding utf8: a mark first on 5.1, none on 7."""
        with open(path, "wb") as file:
            file.write((b"\xef\xbb\xbf" if self.version == "5.1" else b"") +
                       b"".join(line.encode() + b"\r\n" for line in lines))

    def out_file(self, path, lines):
        """> on 5.1: UTF-16 with its mark."""
        with open(path, "wb") as file:
            file.write(b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le"))

    def census(self, folder, strings):
        """The lines PowerShell shows of census.exe's report on strings."""
        out, err, status = wine(folder, ["census.exe"], self.send(strings))
        return self.receive(out), err, status


def block_strings(session, folder, items):
    """The strings of & { ... }: quoted literals and Get-Content's lines."""
    strings = []
    for item in re.split(r";\s*", items.strip()):
        literal = re.fullmatch(r"'([^']*)'", item)
        content = re.fullmatch(r"Get-Content( -Encoding UTF8)? (\S+)", item)
        if literal:
            strings.append(literal.group(1))
        elif content:
            strings += session.get_content(os.path.join(folder, content.group(2).replace("\\", "/")),
                                           content.group(1) is not None)
        else:
            raise ValueError("an item this test cannot make: " + item)
    return strings


SENDING = "$OutputEncoding = [Text.UTF8Encoding]::new()"
READING = "[Console]::OutputEncoding = $OutputEncoding"
PIPELINE = re.compile(r"& \{ (.*) \} \| \.\\census\.exe"
                      r"(?: \|\s+Sort-Object \{ \[double\]\(\$_ -split ' '\)\[-1\] \} -Descending \|"
                      r"\s+Select-Object -First (\d+))?")
CONVERSION = re.compile(r"Get-Content (\S+) \| Set-Content -Encoding utf8 (\S+)")


def powershell(session, folder, command):
    """What PowerShell shows for one of the page's commands, or None when
    this test knows no such command."""
    if command == SENDING:
        session.sends_utf8 = True
        return []
    if command == READING:
        session.reads_utf8 = session.sends_utf8
        return []
    match = PIPELINE.fullmatch(command)
    if match:
        lines, _, _ = session.census(folder, block_strings(session, folder, match.group(1)))
        if match.group(2):
            lines = sorted(lines, key=lambda line: float(line.split(" ")[-1]), reverse=True)[:int(match.group(2))]
        return lines
    match = CONVERSION.fullmatch(command)
    if match:
        session.set_content_utf8(os.path.join(folder, match.group(2)),
                                 session.get_content(os.path.join(folder, match.group(1)), False))
        return []
    return None


def commands(text, prompts, display=False):
    """The commands of a page's text, with the lines shown under each: a
    command starts with one of the prompts and goes on over lines that begin
    with two spaces after a line that ends in |; its output runs to the next
    command or an empty line, or in a display, whose output may hold empty
    lines, to the display's end."""
    found = []
    command = None
    for line in text.splitlines():
        prompt = next((p for p in prompts if line.startswith(p)), None)
        if command is not None and command[0].endswith("|") and line.startswith("  "):
            command[0] += "\n" + line
        elif prompt:
            command = [line, []]
            found.append(command)
        elif command is not None and (line.strip() or display):
            command[1].append(line)
        else:
            command = None
    return [(c, out) for c, out in found]


class Displays(html.parser.HTMLParser):
    """The text of a page's <pre> displays."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.displays = []
        self.inside = False

    def handle_starttag(self, tag, attrs):
        if tag == "pre":
            self.inside = True
            self.displays.append("")

    def handle_endtag(self, tag):
        if tag == "pre":
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.displays[-1] += data


def readme(unpacked, work):
    folder = os.path.join(work, "readme")
    shutil.copytree(unpacked, folder)
    with open(os.path.join(folder, "README.txt"), "rb") as file:
        data = file.read()
    check("README.txt: every line ends in CR LF", data.count(b"\n") > 0 and data.count(b"\n") == data.count(b"\r\n"))
    text = data.decode()
    check("README.txt: it points to census.html and the 64-bit zip",
          "census.html" in text and re.search(r"census-[0-9.]+-win64\.zip", text) is not None)
    found = commands(text, ("> ", "PS> "))
    check("README.txt: it shows commands", len(found) >= 4, "%d" % len(found))
    check("README.txt: its PowerShell commands are cmd /c ones",
          all(line.startswith(("> ", "PS> cmd /c ")) for line, _ in found))
    cmd(folder, found, "README.txt")
    # Its plain list saved as Notepad's "UTF-8 with BOM": the same reports.
    marked = os.path.join(work, "readme-marked")
    shutil.copytree(unpacked, marked)
    with open(os.path.join(marked, "examples", "garden.txt"), "r+b") as file:
        data = file.read()
        file.seek(0)
        file.write(b"\xef\xbb\xbf" + data)
    cmd(marked, found, "README.txt, garden.txt saved as UTF-8 with a byte order mark")
    with open(os.path.join(unpacked, "examples", "survey.expected"), "rb") as file:
        expected = file.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    report = os.path.join(folder, "report.txt")
    check("README.txt: report.txt is the survey's report, with CR LF ends",
          os.path.exists(report) and open(report, "rb").read() == expected)


def manual(unpacked, work, version):
    """Every display's commands in order, in a PowerShell window of version."""
    parser = Displays()
    with open(os.path.join(unpacked, "census.html"), encoding="utf-8") as file:
        parser.feed(file.read())
    folder = os.path.join(work, "manual-" + version)
    shutil.copytree(unpacked, folder)
    session = Session(version)
    ran = 0
    where = "census.html, PowerShell " + version
    waiting = []  # cmd.exe's lines not run yet
    for display in parser.displays:
        for line, want in commands(display, ("> ", "PS> "), display=True):
            ran += 1
            if line.startswith(("> ", "PS> cmd /c ")):
                waiting.append((line, want))
                continue
            cmd(folder, waiting, where)
            waiting = []
            command = re.sub(r"\n\s+", " ", line[4:])
            if CONVERSION.fullmatch(command):
                # The page's list.txt, as 5.1's > writes it: refused.
                strings = block_strings(session, folder, "'1'; ''; Get-Content examples\\garden.txt")
                Session("5.1").out_file(os.path.join(folder, "list.txt"), strings)
                with open(os.path.join(folder, "list.txt"), "rb") as file:
                    out, err, status = wine(folder, ["census.exe"], file.read())
                check(where + ": census.exe refuses 5.1's UTF-16 list.txt, naming the conversion",
                      status == 1 and b"Get-Content FILE | Set-Content -Encoding utf8 NEWFILE" in err, repr(err))
            got = powershell(session, folder, command)
            check(where + ": " + command, got == want, "%r" % (got,) if got is not None else "no byte stream for it")
    cmd(folder, waiting, where)
    check("census.html, PowerShell %s: it shows commands" % version, ran >= 8, "%d" % ran)


# A pipe between two native programs, as census-sets.html shows it.
NATIVE_PIPE = re.compile(r"\.\\census-sets (.*) \| \.\\census")


def native_pipe(session, folder, arguments):
    """What PowerShell shows for .\\census-sets ARGUMENTS | .\\census: 5.1
    decodes the first's output as [Console]::OutputEncoding says and sends
    its lines on as $OutputEncoding says; 7, from 7.4 on, passes the bytes
    unchanged between native programs. Standard error shows first, as the
    console has it."""
    out, err, status = wine(folder, ["census-sets.exe"] + arguments.split(" "))
    sent = out if session.version == "7" else session.send(session.receive(out))
    report, census_err, census_status = wine(folder, ["census.exe"], sent)
    return session.receive(err) + session.receive(report), status == 0 and census_status == 0


def sets_manual(unpacked, work, version):
    """census-sets.html's commands in order, in a PowerShell window of
    version, cmd.exe's lines and PowerShell's cmd /c ones run by cmd.exe,
    their messages on standard error shown where they come, as in a
    console."""
    parser = Displays()
    with open(os.path.join(unpacked, "census-sets.html"), encoding="utf-8") as file:
        parser.feed(file.read())
    folder = os.path.join(work, "sets-manual-" + version)
    shutil.copytree(unpacked, folder)
    session = Session(version)
    where = "census-sets.html, PowerShell " + version
    found = [c for display in parser.displays for c in commands(display, ("> ", "PS> "), display=True)]
    check(where + ": it shows commands of cmd.exe and of PowerShell",
          len(found) >= 4 and any(line.startswith("PS> ") for line, _ in found), "%d" % len(found))
    waiting = []
    for line, want in found:
        if line.startswith(("> ", "PS> cmd /c ")):
            waiting.append((line, want))
            continue
        cmd(folder, waiting, where, merged=True)
        waiting = []
        command = line[4:]
        match = NATIVE_PIPE.fullmatch(command)
        if match:
            got, ok = native_pipe(session, folder, match.group(1))
            check(where + ": " + command, got == want and ok, repr(got))
        else:
            got = powershell(session, folder, command)
            check(where + ": " + command, got == want, "%r" % (got,) if got is not None else "no byte stream for it")
    cmd(folder, waiting, where, merged=True)


def sets_without_settings(unpacked, work):
    """What census-sets.html says of a pipe between the programs in
    PowerShell without cmd or the encoding lines."""
    with open(os.path.join(unpacked, "census-sets.html"), encoding="utf-8") as file:
        text = " ".join(html.unescape(re.sub(r"<[^>]*>", "", file.read())).split())
    folder = os.path.join(work, "sets-without")
    shutil.copytree(unpacked, folder)
    with open(os.path.join(folder, "names.txt"), "wb") as file:
        file.write("M\u00f6ller\r\nM\u00fcller\r\n".encode())
    lines, ok = native_pipe(Session("5.1"), folder, "--list names.txt")
    check("PowerShell 5.1, census-sets | census without the encoding lines: M\u00f6ller and M\u00fcller both "
          "M??ller, as census-sets.html says", lines == ["M??ller 100.0000"] and ok and "M??ller" in text, repr(lines))
    lines, ok = native_pipe(Session("5.1", utf8=True), folder, "--list names.txt")
    check("PowerShell 5.1 with them: the two names apart",
          lines == ["M\u00f6ller 50.0000", "M\u00fcller 50.0000"] and ok, repr(lines))


CHANGELOG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "changelog")
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]
# cmd.exe's own commands, which take /? for their help, not -?.
CMD_COMMANDS = ("more", "sort", "type", "findstr", "find", "echo", "chcp")


class Page(html.parser.HTMLParser):
    """A manual's sections, each its heading and its text, as a browser
    shows it, a display marked where it starts; and its footer's date."""
    DISPLAY = "\x00display\x00"

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.sections = []
        self.heading = None
        self.date = ""
        self.in_date = False

    def handle_starttag(self, tag, attrs):
        classes = dict(attrs).get("class", "") or ""
        if tag == "h1":
            self.sections.append(["", ""])
            self.heading = self.sections[-1]
        elif tag == "h2" and self.sections:
            self.sections[-1][1] += "\x00subsection\x00"
        elif tag == "pre" and self.sections:
            self.sections[-1][1] += self.DISPLAY
        elif tag == "td" and "foot-date" in classes:
            self.in_date = True

    def handle_endtag(self, tag):
        if tag == "h1":
            self.heading = None
        elif tag == "td":
            self.in_date = False

    def handle_data(self, data):
        if self.in_date:
            self.date += data
        elif self.heading is not None:
            self.heading[0] += data
        elif self.sections:
            self.sections[-1][1] += data


def changelog_date():
    """The date of the changelog's latest entry, as a manual gives it."""
    with open(CHANGELOG, encoding="utf-8") as file:
        trailer = next(line for line in file if line.startswith(" -- "))
    day, month, year = re.search(r"  [A-Z][a-z]{2}, (\d+) ([A-Z][a-z]{2}) (\d+) ", trailer).groups()
    return "%s %d, %s" % (next(m for m in MONTHS if m.startswith(month)), int(day), year)


def openings(unpacked, work):
    """Each manual opens with its first example, a command and what it
    prints, after a paragraph or two and before any detail; names cmd.exe's
    commands in SEE ALSO with /?, and none with -?; and is dated as the
    changelog's latest entry."""
    date = changelog_date()
    for name in ("census.html", "census-sets.html"):
        page = Page()
        with open(os.path.join(unpacked, name), encoding="utf-8") as file:
            page.feed(file.read())
        sections = {" ".join(heading.split()): " ".join(text.split()) for heading, text in page.sections}
        description = sections.get("DESCRIPTION", "")
        before = description.split(Page.DISPLAY)[0]
        first = Displays()
        with open(os.path.join(unpacked, name), encoding="utf-8") as file:
            first.feed(file.read())
        shown = commands(first.displays[0], ("> ",), display=True) if first.displays else []
        check(name + ": the description opens with an example and what it prints, the details after",
              Page.DISPLAY in description and "\x00subsection\x00" not in before and len(before) < 900
              and len(shown) > 0 and all(out for _, out in shown),
              "%d characters before it" % len(before))
        see_also = sections.get("SEE ALSO", "")
        named = [c for c in CMD_COMMANDS if re.search(r"\b%s\b" % c, see_also)]
        check(name + ": SEE ALSO names cmd.exe's commands with /? for their help: " + ", ".join(named),
              len(named) >= 2 and "/?" in see_also and "-?" not in " ".join(sections.values()), see_also)
        check(name + ": dated %s, as the changelog's latest entry" % date, page.date.strip() == date, page.date)


def without_settings(unpacked, work):
    """What the page says happens without its settings."""
    with open(os.path.join(unpacked, "census.html"), encoding="utf-8") as file:
        page = file.read()
    folder = os.path.join(work, "without")
    shutil.copytree(unpacked, folder)
    names = ["1", "", "Zo\u00eb", "Zo\u00e9", "Zo\u00eb"]
    lines, _, _ = Session("5.1").census(folder, names)
    text = " ".join(html.unescape(re.sub(r"<[^>]*>", "", page)).split())
    check("PowerShell 5.1 without the encoding line: Zo? 100.0000, as the page says",
          lines == ["Zo? 100.0000"] and "Zo? 100.0000" in text, repr(lines))
    lines, _, _ = Session("7").census(folder, names)
    check("PowerShell 7 without it: each accented letter shows as two odd characters",
          [len(line) for line in lines] == [len("Zo\u00e9 33.3333") + 1, len("Zo\u00eb 66.6667") + 1], repr(lines))
    with open(os.path.join(folder, "zoe.txt"), "wb") as file:
        file.write("Zo\u00eb\r\n".encode())
    session = Session("5.1", utf8=True)
    strings = block_strings(session, folder, "'1'; ''; Get-Content zoe.txt")
    sent = session.send(strings)
    lines, _, _ = session.census(folder, strings)
    check("PowerShell 5.1, Get-Content without -Encoding UTF8: \u00eb sent as C3 83 C2 AB, shown as \u00c3\u00ab",
          b"Zo\xc3\x83\xc2\xab\r\n" in sent and lines == ["Zo\u00c3\u00ab 100.0000"] and "C3 83 C2 AB" in text, repr(lines))
    lines, _, status = Session("5.1", utf8=True, mark=True).census(folder, names)
    check("PowerShell 5.1 with [Text.Encoding]::UTF8, which sends a byte order mark first: the report all the same",
          lines == ["Zo\u00e9 33.3333", "Zo\u00eb 66.6667"] and status == 0, repr(lines))


# The caveats' PowerShell remedies, as the page has them, each with a
# file it mends and the report of the mended file.
REMEDIES = [
    ("(Get-Content -Encoding UTF8 list.txt) -replace '^\\s+$' | Set-Content -Encoding utf8 list2.txt",
     "2\r\n\r\nHeron\r\n  \t\r\nLynx\r\n", ["Heron 100.0000", "", "Lynx 100.0000"]),
    ("(Get-Content -Raw -Encoding UTF8 list.txt) -replace '(\\r?\\n){3,}', \"`r`n`r`n\" | "
     "Set-Content -NoNewline -Encoding utf8 list2.txt",
     "2\r\n\r\nHeron\r\n\r\n\r\nLynx\r\n", ["Heron 100.0000", "", "Lynx 100.0000"]),
]


def mend(session, folder, remedy):
    """What a remedy writes to list2.txt from list.txt."""
    source, target = os.path.join(folder, "list.txt"), os.path.join(folder, "list2.txt")
    if "-Raw" in remedy:
        text = "\r\n".join(session.get_content(source, True)) + "\r\n"
        text = re.sub(r"(\r?\n){3,}", "\r\n\r\n", text)
        with open(target, "wb") as file:
            file.write((b"\xef\xbb\xbf" if session.version == "5.1" else b"") + text.encode())
    else:
        session.set_content_utf8(target, [re.sub(r"^\s+$", "", line) for line in session.get_content(source, True)])


def remedies(unpacked, work):
    """The caveats' remedies, on PowerShell 5.1 and 7, mend what they say."""
    with open(os.path.join(unpacked, "census.html"), encoding="utf-8") as file:
        text = " ".join(html.unescape(re.sub(r"<[^>]*>", "", file.read())).split())
    folder = os.path.join(work, "remedies")
    shutil.copytree(unpacked, folder)
    for remedy, before, after in REMEDIES:
        check("census.html's caveats show " + remedy, remedy in text)
        for version in ("5.1", "7"):
            with open(os.path.join(folder, "list.txt"), "wb") as file:
                file.write(before.encode())
            mend(Session(version), folder, remedy)
            with open(os.path.join(folder, "list2.txt"), "rb") as file:
                out, err, status = wine(folder, ["census.exe"], file.read())
            check("PowerShell %s: %s mends the file" % (version, remedy.split(" | ")[0]),
                  out == shown(after) and status == 0, "%r %r" % (out, err))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("usage: ")[1])
    unpacked = sys.argv[1]
    work = tempfile.mkdtemp()
    parts = [(readme,), (manual, "5.1"), (manual, "7"), (sets_manual, "5.1"), (sets_manual, "7"), (openings,),
             (without_settings,), (sets_without_settings,), (remedies,)]
    try:
        with ThreadPoolExecutor(len(parts)) as pool:
            runs = [pool.submit(gathered, part[0], unpacked, work, *part[1:]) for part in parts]
            found = [outcome for run in runs for outcome in run.result()]
    finally:
        shutil.rmtree(work)
    for name, ok, details in found:
        print(("ok: " if ok else "FAIL: ") + name + ("" if ok or not details else " (" + details + ")"))
    failed = sum(1 for _, ok, _ in found if not ok)
    print("%d passed, %d failed" % (len(found) - failed, failed))
    sys.exit(1 if failed else 0)


main()
