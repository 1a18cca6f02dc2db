#!/bin/bash
# SPDX-License-Identifier: ISC
# The recipes' programs on exports as they come (tests/e2e/recipes/): a byte
# order mark, CR LF, a line break inside a cell, empty cells and columns
# of other names; a log whose field is sometimes empty, and one that is
# tab-separated; sites whose names are long, accented or written with a
# combining accent. Each case is a
# command run in a copy of the examples folder given, with census first on
# the path, its standard output, standard error and status compared with
# what is expected. The awk program runs under mawk and GNU awk alike.
set -u
usage='usage: recipes.sh path/to/census examples-folder'
census=${1:?$usage} examples=${2:?$usage}
census=$(cd "$(dirname "$census")" && pwd)/$(basename "$census")
examples=$(cd "$examples" && pwd)
fixtures=$(cd "$(dirname "$0")/recipes" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"

mkdir "$work/bin"
ln -s "$census" "$work/bin/census"
# census-sets, built or installed beside census (or its emulator's script
# beside census's), makes the input.
[ -x "${census%census}census-sets" ] && ln -s "${census%census}census-sets" "$work/bin/census-sets"

# Runs a command in a fresh copy of the examples, with the fixtures' folder
# in $fixtures, and checks what it printed and its status.
row() { # name command expected-stdout expected-stderr expected-status
	rm -rf "$work/run" && mkdir "$work/run" && cp -R "$examples" "$work/run/examples"
	(cd "$work/run" && PATH="$work/bin:$PATH" fixtures="$fixtures" bash -c "$2" >"$work/out" 2>"$work/err")
	local status=$?
	printf '%b' "$3" >"$work/want_out"
	printf '%b' "$4" >"$work/want_err"
	if cmp -s "$work/out" "$work/want_out" && cmp -s "$work/err" "$work/want_err" && [ "$status" = "$5" ]; then
		check "$1" 0
	else
		check "$1" 1 "status $status; $(diff "$work/want_out" "$work/out"; diff "$work/want_err" "$work/err")"
	fi
}

row 'CSV: columns by their header names, a line break in a name, empty cells skipped and counted' \
	"census-sets -n 'Common name' -g Location -l sites.txt \"\$fixtures/export.csv\" && cat sites.txt" \
	'2\n\nGrey Heron (juv.)\nGrey Heron\nLittle Egret\n\nGrey Heron\nNorth Pool\nÉtang de Berre, rive nord\n' \
	'census-sets: folded the line breaks in 2 cells to spaces\ncensus-sets: trimmed the blanks around 1 cell\ncensus-sets: skipped 1 row with no Location\ncensus-sets: skipped 1 row with no Common name\n' 0
row 'CSV: census reports the export, its byte order mark gone' \
	"census-sets -n 'Common name' -g Location \"\$fixtures/export.csv\" 2>/dev/null | census" \
	'Grey Heron 33.3333\nGrey Heron (juv.) 33.3333\nLittle Egret 33.3333\n\nGrey Heron 100.0000\n' '' 0
row 'CSV: shares of the individuals counted' \
	"census-sets -n 'Common name' -g Location -w Count \"\$fixtures/export.csv\" 2>/dev/null | census" \
	'Grey Heron 50.0000\nGrey Heron (juv.) 25.0000\nLittle Egret 25.0000\n\nGrey Heron 100.0000\n' '' 0
row 'CSV: a column the export lacks is named, with the ones it has' \
	"census-sets -n Species -g Location \"\$fixtures/export.csv\"" \
	'' "census-sets: no column 'Species'; the header's columns are 'Location', 'Common name', 'Count'\n" 1

for awk in mawk gawk; do
	command -v "$awk" >/dev/null || continue
	by_day="$awk -v field=agent -f examples/by_day.awk \"\$fixtures/agents.log\" |
		census-sets -n agent -g day -l days.txt | census && cat days.txt"
	row "log, $awk: an empty field is counted as (empty), and every day keeps its own data set" "$by_day" \
		'Mozilla/5.0 50.0000\ncurl/8.5.0 50.0000\n\n(empty) 25.0000\nMozilla/5.0 25.0000\ncurl/8.5.0 50.0000\n\nMozilla/5.0 50.0000\npython-requests/2.31 50.0000\n2026-05-02\n2026-05-03\n2026-05-04\n' '' 0
	row "log, $awk: a bare empty value too, and lines without the field are left out" \
		"$awk -v field=status -f examples/by_day.awk \"\$fixtures/agents.log\"" \
		'day\tstatus\n2026-05-02\t200\n2026-05-02\t201\n2026-05-03\t201\n2026-05-03\t500\n2026-05-03\t201\n2026-05-03\t(empty)\n2026-05-04\t200\n' '' 0
	row "log, $awk: a tab-separated log with CR LF, its columns by name, a quote that quotes nothing" \
		"$awk -v field=agent -f examples/by_day.awk \"\$fixtures/agents.tsv\" | census-sets -n agent -g day | census" \
		'"Mozilla/5.0" 50.0000\ncurl/8.5.0 50.0000\n\n(empty) 50.0000\ncurl/8.5.0 50.0000\n' '' 0
	row "log, $awk: no line holds the field: a message, and no census input" \
		"$awk -v field=stauts -f examples/by_day.awk \"\$fixtures/agents.log\" | census-sets -n stauts -g day" \
		'' 'by_day.awk: no line of the log holds the field stauts\ncensus-sets: the table is empty: no header row names its columns\n' 1
	row "log, $awk: no field named" "$awk -f examples/by_day.awk \"\$fixtures/agents.log\"" \
		'' 'by_day.awk: name the field, with -v field=NAME\n' 1
done

row 'side by side: columns as wide as their widest cell, in characters' \
	"python3 examples/side_by_side.py <\"\$fixtures/labelled.tsv\"" \
	'North Pool  Étang de Berre, rive nord  Gre\xcc\x80ve du Nord  name
50.0000     100.0000                   -              Grey Heron
-           -                          100.0000       Grèbe castagneux
50.0000     -                          -              Little Egret\n' '' 0

finish
