#!/bin/bash
# SPDX-License-Identifier: ISC
# The machine's limits: a gigabyte of input, a line of 50 MB, a line of
# 300 MB after a NUL, a small stack, ten million distinct names, too little
# memory for them, and a reader that goes away.
# Each check reports its figures; none of them is a timing.
set -u
census=${1:?usage: limits.sh path/to/census}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"

# Runs census with stdin and stdout as the caller redirects them; its peak
# resident memory in KB goes to $work/kb and its status to $work/status.
measured() {
	/usr/bin/time -f %M -o "$work/kb" "$census"
	echo $? >"$work/status"
}

# A gigabyte within the limits: 40 million triples of three names.
{ printf '1\n\n'; yes $'Grey Heron\nRed Kite\nLynx' | head -c 1000000000; } | measured >"$work/out"
kb=$(cat "$work/kb")
printf 'Grey Heron 33.3333\nLynx 33.3333\nRed Kite 33.3333\n' >"$work/want"
cmp -s "$work/out" "$work/want" && [ "$(cat "$work/status")" = 0 ] && [ "$kb" -le 8192 ]
check "1 GB within the limits in constant memory" $? "peak ${kb} KB"

# One line of 50 MB beside a short one: both counted whole.
{ printf '1\n\n'; head -c 50000000 /dev/zero | tr '\0' x; printf '\ny\n'; } >"$work/in"
measured <"$work/in" >"$work/out"
kb=$(cat "$work/kb")
{ head -c 50000000 /dev/zero | tr '\0' x; printf ' 50.0000\ny 50.0000\n'; } >"$work/want"
cmp -s "$work/out" "$work/want" && [ "$(cat "$work/status")" = 0 ]
check "a 50 MB line counted whole" $? "peak ${kb} KB"

# A line of 300 MB led by a NUL names nothing: it is read past, not kept.
{ printf '1\n\na\n'; printf '\0'; head -c 300000000 /dev/zero | tr '\0' x; printf '\nb\n'; } >"$work/in"
measured <"$work/in" >"$work/out"
kb=$(cat "$work/kb")
printf 'a 100.0000\n' >"$work/want"
cmp -s "$work/out" "$work/want" && [ "$(cat "$work/status")" = 0 ] && [ "$kb" -le 8192 ]
check "a 300 MB line led by a NUL in flat memory" $? "peak ${kb} KB"
rm -f "$work/in"

# A small stack, as some shells and containers set.
{ printf '2\n\n'; seq 5000; printf '\n'; head -c 100000 /dev/zero | tr '\0' y; printf '\n'; } >"$work/in"
(ulimit -s 100; "$census" <"$work/in" >"$work/out" 2>"$work/err")
status=$?
[ "$status" = 0 ] && [ "$(wc -l <"$work/out")" = 5002 ]
check "runs under ulimit -s 100" $? "status $status"

# Ten million distinct names: memory grows with the names alone.
{ printf '1\n\n'; seq 1000000; } >"$work/million"
{ printf '1\n\n'; seq 10000000; } >"$work/ten_million"
measured <"$work/million" >/dev/null
kb1=$(cat "$work/kb")
measured <"$work/ten_million" >"$work/out"
kb10=$(cat "$work/kb")
lines=$(wc -l <"$work/out")
sorted=$(LC_ALL=C sort -c "$work/out" 2>&1 && echo yes)
[ "$(cat "$work/status")" = 0 ] && [ "$lines" = 10000000 ] && [ "$sorted" = yes ] &&
	[ $((kb10 * 1024 / 10000000)) -le 200 ] && [ "$kb10" -le $((kb1 * 14)) ]
check "ten million distinct names" $? "${kb1} KB for 1 M names, ${kb10} KB for 10 M, $((kb10 * 1024 / 10000000)) bytes a name"

# Too little memory for them: a message and status 1, not an abort.
(ulimit -v 400000; "$census" <"$work/ten_million" >"$work/out" 2>"$work/err")
status=$?
[ "$status" = 1 ] && [ "$(cat "$work/err")" = "census: out of memory" ] && [ ! -s "$work/out" ]
check "out of memory under ulimit -v" $? "status $status, stderr '$(head -c 100 "$work/err")'"

# A reader that goes away: quiet, whether SIGPIPE kills census or not.
first=$("$census" <"$work/million" 2>"$work/err" | head -1)
[ "$first" = "1 0.0001" ] && [ ! -s "$work/err" ]
check "closed pipe, SIGPIPE as it comes" $? "first line '$first', stderr '$(head -c 100 "$work/err")'"
first=$(trap '' PIPE; "$census" <"$work/million" 2>"$work/err" | head -1)
[ "$first" = "1 0.0001" ] && [ ! -s "$work/err" ]
check "closed pipe, SIGPIPE ignored" $? "first line '$first', stderr '$(head -c 100 "$work/err")'"

finish
