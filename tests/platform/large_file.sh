#!/bin/bash
# SPDX-License-Identifier: ISC
# A file larger than 4 GiB, sparse so that it costs no disk: census reads
# past a line of 4.3 GB after a NUL, then leaves the rest of the file, past
# 4 GiB, for the next reader. 32-bit machines need 64-bit offsets for it.
set -u
census=${1:?usage: large_file.sh path/to/census [lf|crlf]}
line_end=${2:-lf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"

printf '2\n\nA\nB\0' >"$work/in"
truncate -s $((4300 * 1024 * 1024)) "$work/in"
printf '\n\nC\n\nREST\n' >>"$work/in"
{ "$census"; echo "status $?"; cat; } <"$work/in" >"$work/out" 2>"$work/err"
printf 'A 50.0000\nB 50.0000\n\nC 100.0000\n' >"$work/want"
[ "$line_end" = crlf ] && perl -pi -e 's/\n/\r\n/g' "$work/want"
printf 'status 0\nREST\n' >>"$work/want"
cmp -s "$work/out" "$work/want" && [ ! -s "$work/err" ]
check "a file over 4 GiB: read past its long line, its rest left for the next reader" $? \
	"$(od -c "$work/out" | head -5 | tr '\n' '|') $(head -c 200 "$work/err")"
finish
