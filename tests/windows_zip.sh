#!/bin/bash
# SPDX-License-Identifier: ISC
# The Windows zip of a MinGW build: what it holds, and that the census.exe
# in it, unpacked alone, reports the example survey with CR LF line ends.
set -u
build=${1:?usage: windows_zip.sh path/to/mingw-build}
build=$(cd "$build" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"

(cd "$build" && cpack -G ZIP >"$work/cpack.log" 2>&1)
check "cpack -G ZIP" $? "$(tail -3 "$work/cpack.log")"
zip=$(ls "$build"/census-*.zip 2>/dev/null | head -1)
[ -n "$zip" ] && unzip -q "$zip" -d "$work/unpacked"
check "the zip unpacks" $? "${zip:-no zip}"
folder=$(ls -d "$work"/unpacked/census-* 2>/dev/null | head -1)
for file in census.exe census-sets.exe LICENSE README.md census.html census-sets.html census.css docs/recipes.md; do
	[ -s "$folder/$file" ]
	check "the zip holds $file" $?
done
cmp -s "$folder/LICENSE" "$source/LICENSE"
check "its licence is the project's" $?
diff -r "$source/examples" "$folder/examples" >/dev/null && cmp -s "$source/docs/recipes.md" "$folder/docs/recipes.md"
check "its examples and recipes are the source tree's" $?
# The manual is Windows's own, and a browser shows it as census.css says.
html=$(sed 's/<[^>]*>//g' "$folder/census.html")
grep -q 'CR LF' <<<"$html" && grep -q 'cmd.exe' <<<"$html" && ! grep -q -e SIGPIPE -e 'printf .1' <<<"$html"
check "its census.html is the Windows manual: CR LF, cmd.exe, no SIGPIPE nor printf examples" $?
bash "$source/tests/manual_html.sh" "$folder/census.html" >"$work/html.log"
check "Chromium shows its census.html as census.css has it" $? "$(grep -v '^ok' "$work/html.log")"

# Alone in its folder, with no DLL beside it.
WINEDEBUG=-all wine "$folder/census.exe" <"$source/examples/survey.txt" >"$work/out" 2>"$work/err"
status=$?
perl -pe 's/\n/\r\n/g' "$source/examples/survey.expected" >"$work/want"
cmp -s "$work/out" "$work/want" && [ "$status" = 0 ] && [ ! -s "$work/err" ]
check "the zip's census.exe reports the example survey with CR LF ends" $? "status $status, $(head -c 200 "$work/err")"

# census-sets.exe alone, on the example export, as its manual's first
# example has it: census reports it as on Linux, with CR LF ends.
(cd "$folder" && WINEDEBUG=-all wine cmd /c 'census-sets -n Species -g Site -l sites.txt examples\sightings.csv > sightings.txt' >/dev/null 2>&1 &&
	WINEDEBUG=-all wine census.exe <sightings.txt >"$work/sets_report")
printf 'Marsh\n\303\211tang du Moulin\nSpit\n' >"$work/want_sites"
grep -q '^Heron, Grey 25.0000'$'\r''$' "$work/sets_report" && cmp -s "$folder/sites.txt" "$work/want_sites" &&
	[ "$(head -c 3 "$folder/sightings.txt")" = "$(printf '3\n\n')" ]
check "cmd.exe: census-sets -n Species -g Site -l sites.txt examples\\sightings.csv > sightings.txt, then census" $?
grep -q 'cmd.exe' <<<"$(sed 's/<[^>]*>//g' "$folder/census-sets.html")"
check "its census-sets.html is the Windows manual" $?

# cmd.exe's own redirections, in the unpacked folder, as its manual's first
# example has them; wine's cmd.exe has no findstr, more or sort of its own,
# nor PowerShell, to run the rest.
(cd "$folder" && WINEDEBUG=-all wine cmd /c 'census < examples\survey.txt > report.txt' >/dev/null 2>&1)
cmp -s "$folder/report.txt" "$work/want"
check "cmd.exe: census < examples\\survey.txt > report.txt writes the report" $?
finish
