#!/bin/bash
# SPDX-License-Identifier: ISC
# Runs every command on a page as a user would copy it, in a copy of the
# source tree's examples, and checks that each prints what the page shows
# under it. The page is the manual, whose commands are under EXAMPLES and
# whose rendering is checked to show them as this script read them, or a
# Markdown file (*.md), whose commands are in its ```console blocks.
set -u
usage='usage: examples.sh path/to/census path/to/census.1-or-page.md examples-folder'
census=${1:?$usage} page=${2:?$usage} examples=${3:?$usage}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"

case $page in
*.md) markdown=1 ;;
*) markdown=0 ;;
esac

# The displays, the manual's under EXAMPLES with escapes undone, or a
# Markdown page's ```console blocks: a line starting "$ " is a command,
# continued on the next line while it ends in | or \ or leaves a single
# quote open, as the shell would; the lines after it, up to the next
# command or the display's end, are its output. Writes command.N and want.N
# into the folder given and prints N.
extract() { # folder
	awk -v folder="$1" -v markdown="$markdown" '
	function fail(why) { print FILENAME ":" FNR ": " why >"/dev/stderr"; failed = 1; exit 1 }
	function unescape(text,    out, at, c) {
		out = ""
		while ((at = index(text, "\\")) > 0) {
			out = out substr(text, 1, at - 1)
			c = substr(text, at + 1, 1)
			if (c == "e") out = out "\\"
			else if (c == "-") out = out "-"
			else if (c == "&") out = out ""
			else if (substr(text, at + 1, 3) == "(aq") { out = out "\047"; at += 2 }
			else fail("an escape this script does not know: " $0)
			text = substr(text, at + 2)
		}
		return out text
	}
	function quotes(text) { return gsub(/\047/, "", text) }
	function open_display() { display = 1; first = n + 1 }
	function close_display() {
		if (n < first) fail("a display without a command")
		if (continued) fail("a display that ends inside a command")
		display = continued = 0
	}
	markdown && /^```/ {
		if (fenced) { if (display) close_display(); fenced = 0 }
		else { fenced = 1; if ($0 == "```console") open_display() }
		next
	}
	markdown { line = $0 }
	!markdown && /^\.Sh / { within = $0 == ".Sh EXAMPLES"; next }
	!markdown && !within { next }
	!markdown && /^\.Bd -literal/ { open_display(); next }
	!markdown && /^\.Ed/ { close_display(); next }
	!display { next }
	!markdown && /^[.\047]/ { fail("a request inside a display: " $0) }
	!markdown { line = unescape($0) }
	{
		if (continued) command[n] = command[n] "\n" line
		else if (substr(line, 1, 2) == "$ ") { command[++n] = substr(line, 3); want[n] = "" }
		else if (n < first) fail("output before any command: " line)
		else { want[n] = want[n] line "\n"; next }
		continued = line ~ /[|\\]$/ || quotes(command[n]) % 2
	}
	END {
		if (failed) exit 1
		if (fenced) fail("a code block left open")
		for (k = 1; k <= n; k++) {
			printf "%s\n", command[k] >(folder "/command." k)
			printf "%s", want[k] >(folder "/want." k)
		}
		print n
	}' "$page"
}

mkdir "$work/page"
count=$(extract "$work/page")
[ "${count:-0}" -gt 0 ]
check "${page##*/} holds commands to run" $? "${count:-none}"
[ "${count:-0}" -gt 0 ] || { finish; exit; }

census=$(cd "$(dirname "$census")" && pwd)/$(basename "$census")
# A locale whose collation is not byte order, where the machine has one,
# shows whether LC_ALL=C is there where the page says it is needed.
locale=$(locale -a 2>/dev/null | grep -m1 -ix 'en_US\.utf-\?8')

# One script runs the commands in turn, as typed at one shell, each one's
# output and status kept apart.
script=$work/script.sh
for ((k = 1; k <= count; k++)); do
	printf '{\n%s\n} >"$got/%d" 2>&1\necho $? >"$got/status.%d"\n' "$(cat "$work/page/command.$k")" "$k" "$k"
done >"$script"

# Twice, at the POSIX shell with mawk and at bash with GNU awk, where the
# machine has them; census by its own name, first on the path, as the page
# calls it.
for pair in "sh mawk" "bash gawk"; do
	read -r shell awk <<<"$pair"
	command -v "$shell" >/dev/null || continue
	run=$work/run-$shell
	mkdir -p "$run/bin" "$run/examples" "$run/got"
	ln -s "$census" "$run/bin/census"
	# census-sets, built or installed beside census (or its emulator's script
# beside census's), makes the input.
	[ -x "${census%census}census-sets" ] && ln -s "${census%census}census-sets" "$run/bin/census-sets"
	if command -v "$awk" >/dev/null; then
		ln -s "$(command -v "$awk")" "$run/bin/awk"
	else
		awk=awk
	fi
	cp "$examples"/* "$run/examples/"
	(cd "$run" && env -u LC_ALL ${locale:+LANG=$locale} PATH="$run/bin:$PATH" got="$run/got" "$shell" "$script")
	for ((k = 1; k <= count; k++)); do
		what="$shell, $awk: example command $k, $(head -1 "$work/page/command.$k")"
		if [ "$(cat "$run/got/status.$k" 2>/dev/null)" != 0 ]; then
			check "$what" 1 "status $(cat "$run/got/status.$k" 2>/dev/null): $(head -3 "$run/got/$k")"
		else
			diff -u "$work/page/want.$k" "$run/got/$k" >"$work/diff"
			check "$what" $? "$(cat "$work/diff")"
		fi
	done
done

# A Markdown page is shown as it is written.
[ "$markdown" = 1 ] && { finish; exit; }

# The rendered page, as man shows it, holds every line the commands above
# were read from, so what a user copies is what ran.
trim() { sed 's/.\x08//g; s/^[[:space:]]*//; s/[[:space:]]*$//'; }
for renderer in mandoc groff; do
	command -v "$renderer" >/dev/null || continue
	case $renderer in
	mandoc) mandoc -T utf8 "$page" ;;
	groff) groff -mandoc -T utf8 -P -cbou "$page" 2>/dev/null ;;
	esac | trim >"$work/rendered.$renderer"
	missing=$(for ((k = 1; k <= count; k++)); do
		{ sed '1s/^/$ /' "$work/page/command.$k"; cat "$work/page/want.$k"; } | trim | grep -v '^$'
	done | grep -vxF -f "$work/rendered.$renderer")
	[ -z "$missing" ]
	check "$renderer shows the examples as they ran" $? "${missing:+missing: $missing}"
done

finish
