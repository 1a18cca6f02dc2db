#!/bin/bash
# SPDX-License-Identifier: ISC
# The Windows zip of a MinGW build, as a Windows user downloads it: what it
# holds, its name, census.exe's version resource and address space, the
# address its pages give for bug reports, and every command of its
# README.txt, census.html and census-sets.html run in the unpacked folder
# alone (see windows_pages.py).
set -u
build=${1:?usage: windows_zip.sh path/to/mingw-build}
build=$(cd "$build" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"
# wine reads a command line's bytes in the Unix locale's encoding: UTF-8,
# as a Windows console holds its arguments, not ASCII where none is set.
export WINEDEBUG=-all LC_ALL=C.UTF-8
version=$(sed -n 's/^project(census VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
case $(objdump -f "$build/census.exe" 2>/dev/null) in
*pei-x86-64*) bits=64 ;;
*) bits=32 ;;
esac

# Without an address for bug reports cpack makes no zip; the checks after
# run with one, as a packager gives it, and the build is left as it was.
packager='census packaging check <packaging-check@example.org>'
contact=$(cached CENSUS_CONTACT)
if [ -z "$contact" ]; then
	rm -f "$build"/census-*.zip
	said=$( (cd "$build" && cpack -G ZIP 2>&1) | tr -s ' \n' '  ')
	[ -z "$(ls "$build"/census-*.zip 2>/dev/null)" ] && grep -q 'census: a Windows zip needs the address.*CENSUS_CONTACT' <<<"$said"
	check "without CENSUS_CONTACT cpack -G ZIP makes no zip and says to set it" $? "$(grep -o 'census: .*cpack again' <<<"$said")"
	trap 'cmake -U CENSUS_CONTACT "$build" >/dev/null; cmake --build "$build" --target documents manual_html >/dev/null; rm -rf "$work"' EXIT
	cmake -DCENSUS_CONTACT="$packager" "$build" >/dev/null && cmake --build "$build" --target documents manual_html >/dev/null
	contact=$packager
fi
address=$(sed 's/.*<\(.*\)>.*/\1/' <<<"$contact")

rm -f "$build"/census-*.zip
(cd "$build" && cpack -G ZIP >"$work/cpack.log" 2>&1)
check "cpack -G ZIP" $? "$(tail -3 "$work/cpack.log")"
name=census-$version-win$bits
zip=$build/$name.zip
[ -f "$zip" ] && unzip -q "$zip" -d "$work/unpacked"
check "the $bits-bit zip is $name.zip and unpacks" $? "$(ls "$build"/census-*.zip 2>/dev/null)"
folder=$work/unpacked/$name
for file in census.exe census-sets.exe LICENSE README.txt census.html census-sets.html census.css docs/recipes.md \
	docs/performance.md docs/throughput.png; do
	[ -s "$folder/$file" ]
	check "the zip holds $file" $?
done
[ ! -e "$folder/README.md" ]
check "the zip holds README.txt in place of the developers' README.md" $?
# The text files are the source tree's, each line ended in CR LF.
same_lines() { cmp -s <(tr -d '\r' <"$1") <(tr -d '\r' <"$2"); }
crlf_only() { [ "$(tr -cd '\n' <"$1" | wc -c)" = "$(grep -c $'\r$' "$1")" ] && [ -s "$1" ]; }
same_lines "$folder/LICENSE" "$source/LICENSE" && crlf_only "$folder/LICENSE"
check "its licence is the project's, in CR LF" $?
texts=(docs/recipes.md docs/performance.md $(cd "$source" && ls examples/*))
bad=()
for text in "${texts[@]}"; do
	same_lines "$source/$text" "$folder/$text" && crlf_only "$folder/$text" || bad+=("$text")
done
[ "$(ls "$folder/examples" | wc -l)" = "$(ls "$source/examples" | wc -l)" ] && [ ${#bad[@]} = 0 ] &&
	cmp -s "$source/docs/throughput.png" "$folder/docs/throughput.png"
check "its examples, recipes and performance page are the source tree's, every text line in CR LF" $? "${bad[*]}"
grep -q "for Windows, $bits-bit" "$folder/README.txt" && grep -qF "Report bugs to $address." "$folder/README.txt"
check "its README.txt names the $bits-bit build and where bug reports go" $?

# The manual is Windows's own, and a browser shows it as census.css says.
html=$(sed 's/<[^>]*>//g' "$folder/census.html" | tr -s ' \n' '  ')
grep -q 'CR LF' <<<"$html" && grep -q 'cmd.exe' <<<"$html" && ! grep -q -e SIGPIPE -e 'printf .1' -e 'printf(3)' <<<"$html"
check "its census.html is the Windows manual: CR LF, cmd.exe, no SIGPIPE nor printf(3)" $?
grep -qF "BUGS Report bugs to $address." <<<"$html"
check "its census.html's BUGS gives the address of CENSUS_CONTACT, $address" $?
for page in census.html census-sets.html; do
	bash "$source/tests/packaging/manual_html.sh" "$folder/$page" "$version" >"$work/html.log"
	check "Chromium shows its $page as census.css has it" $? "$(grep -v '^ok' "$work/html.log")"
done
cp "$folder"/census-*.png "$build/" 2>/dev/null

# What Windows shows under the file's Properties: strings -el lists the
# resource's keys, each with its value on the next line.
for program in census census-sets; do
	resource=$(strings -el "$folder/$program.exe" | paste -sd '|')
	for pair in "ProductName|census" "FileVersion|$version" "ProductVersion|$version" "InternalName|$program" \
		"OriginalFilename|$program.exe" "LegalCopyright|Copyright (c) $(sed -n 's/^Copyright (c) //p' "$source/LICENSE"), ISC licence"; do
		grep -qF "|$pair|" <<<"|$resource|"
		check "$program.exe's version resource: ${pair/|/ = }" $?
	done
done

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

# The 32-bit build has 4 GB on 64-bit Windows, not 2: a line of 600 MB,
# beyond what 2 GB hold once the name is copied as it grows.
if [ "$bits" = 32 ]; then
	objdump -p "$folder/census.exe" | grep -q 'large address aware'
	check "its census.exe is large-address-aware" $?
	size=$((600 * 1024 * 1024))
	{ printf '1\r\n\r\n'; head -c "$size" /dev/zero | tr '\0' x; } | wine "$folder/census.exe" 2>"$work/err" |
		python3 -c 'import sys
size, xs, end = int(sys.argv[1]), 0, b""
for block in iter(lambda: sys.stdin.buffer.read(1 << 20), b""):
	size -= len(block)
	xs += block.count(b"x")
	end = (end + block)[-11:]
sys.exit(size != -11 or xs != int(sys.argv[1]) or end != b" 100.0000\r\n")' "$size"
	check "its census.exe counts a line of 600 MB" $? "$(head -c 200 "$work/err")"
fi

python3 "$source/tests/packaging/windows_pages.py" "$folder" >"$work/pages.log"
check "every command of README.txt, census.html and census-sets.html prints what the page shows" $? "$(grep -v '^ok' "$work/pages.log")"
finish
