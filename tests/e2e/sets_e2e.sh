#!/bin/bash
# SPDX-License-Identifier: ISC
# End-to-end cases of census-sets: exports as users have them, with the
# census input, messages and status each must give. With crlf it is a
# Windows program, whose messages end in CR LF; its census input ends its
# lines in LF everywhere. A case whose arguments hold -l GROUPS writes the
# groups there, and its expected output shows them after a line "-l:";
# groups_before, when set, is the file's text before the run. TABLE in the
# arguments is the input as a file named, not standard input, and WORK in
# the expected messages the folder it is in.
set -u
sets=${1:?usage: sets_e2e.sh path/to/census-sets [lf|crlf] [path/to/census]}
line_end=${2:-lf}
census=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"

# Messages as the platform ends their lines.
as_written() {
	if [ "$line_end" = crlf ]; then perl -pe 's/\n/\r\n/g'; else cat; fi
}

# Runs census-sets, again if wine, under load, could not start it at all.
run_sets() { # arguments...
	local tries=0 status
	while :; do
		"$sets" "$@" <"$work/in" >"$work/out" 2>"$work/err"
		status=$?
		tries=$((tries + 1))
		if [ $status = 0 ] || [ $tries = 3 ] || ! grep -q '^Application could not be started' "$work/out"; then
			return $status
		fi
	done
}

census_input=yes # what a case writes on success is census's input

# One case: arguments (split at spaces, then printf %b strings; GROUPS is
# the groups' file), the
# input, stdout, status and stderr as printf %b strings. What census-sets
# writes census must read, so a case that succeeds is run through census
# when one is given.
groups_before=
row() { # name arguments input expected-stdout expected-status [expected-stderr]
	local args=() a
	for a in $2; do
		[ "$a" = GROUPS ] && a=$work/groups
		[ "$a" = TABLE ] && a=$work/in
		args+=("$(printf '%b' "$a")")
	done
	rm -f "$work/groups"
	[ -n "$groups_before" ] && printf '%b' "$groups_before" >"$work/groups"
	printf '%b' "$3" >"$work/in"
	run_sets "${args[@]}"
	local status=$?
	[ -e "$work/groups" ] && { echo "-l:"; cat "$work/groups"; } >>"$work/out"
	printf '%b' "$4" >"$work/want"
	printf '%b' "${6:-}" | sed "s|WORK|$work|g" | as_written >"$work/want_err"
	if cmp -s "$work/out" "$work/want" && cmp -s "$work/err" "$work/want_err" && [ "$status" = "$5" ]; then
		check "$1" 0
	else
		check "$1" 1 "status $status, expected $5
$(diff <(od -c "$work/want") <(od -c "$work/out") | head -10)
$(diff "$work/want_err" "$work/err" | head -6)"
	fi
	if [ -n "$census" ] && [ "$status" = 0 ] && [ "$census_input" = yes ]; then
		sed '/^-l:$/,$d' "$work/out" | "$census" >/dev/null 2>"$work/census_err"
		check "$1: census reads it" $? "$(head -c 200 "$work/census_err")"
	fi
}

notutf8="bytes that are not UTF-8; if the file is in Windows's code page 1252, read it with -e cp1252, or with -e latin1 for ISO-8859-1"
open_quote="a quote opened here is never closed, so the rest of the input would be one cell; if the file's quotes are plain bytes, read it with -r"
folded='census-sets: folded the line breaks in 1 cell to spaces\n'
ragged="quote the cells that hold the delimiter, or leave out the fields past the header's with --ragged"
tab_q="; if the table's cells are quoted, as Excel's tab export writes them, -q reads the quotes"
row_names="has one field more than the header, as R writes row names: the first field of each row is read as its row name, and left out"
in_runs="bytes that are not UTF-8; they come in runs, as letters of a code page census-sets does not read do (Cyrillic, Greek, or two bytes a letter, as East Asian code pages have): save the table as UTF-8, or convert it with iconv -f CODE-PAGE -t UTF-8"
no_gzip="the input is gzip-compressed, and this census-sets was built without gzip: gzip -dc FILE | census-sets ..."
utf16_mark="the input is UTF-16 (it begins with a byte order mark): read it with -e utf-16"
utf16_unmarked="the input looks like UTF-16 without a byte order mark (every other byte of its start is NUL): read it with -e utf-16"

#   name   arguments   input   stdout   status   [stderr]
row 'comma export, a set a site in the order sites come' '-n Species -g Site -l GROUPS' \
	'Site,Species\nMarsh,Heron\nSpit,Curlew\nMarsh,Coot\nSpit,Heron\n' \
	'2\n\nHeron\nCoot\n\nCurlew\nHeron\n-l:\nMarsh\nSpit\n' 0
row 'no group column: all rows one set' '-n Species' \
	'Site,Species\nMarsh,Heron\nSpit,Curlew\n' '1\n\nHeron\nCurlew\n' 0
row 'header only' '-n Species -g Site' 'Site,Species\n' '0\n\n' 0
row 'header only, no group column: one empty set' '-n Species' 'Species\r\n' '1\n\n' 0
row 'semicolons, decimal commas' '-n Esp\xc3\xa8ce -g Site' \
	'Site;Esp\xc3\xa8ce;Poids\nMarais;H\xc3\xa9ron;1,5\nMarais;Foulque;0,75\n' \
	'1\n\nH\xc3\xa9ron\nFoulque\n' 0
row 'pipes' '-n b' 'a|b|c\n1|x|2\n3|y|4\n' '1\n\nx\ny\n' 0
row 'tabs, -q: a quoted cell holding a tab and a quote' '-q -n Name -g Site' \
	'Site\tName\tNote\nM\t"Heron\tGrey ""big"""\tx\nM\tCoot\t"a, b"\n' \
	'1\n\nHeron\tGrey "big"\nCoot\n' 0
row 'tabs without -q: quotes are bytes, and the row a field too long says -q' '-n Name -g Site' \
	'Site\tName\tNote\nM\tCoot\t"a, b"\nM\t"Heron\tGrey ""big"""\tx\n' '' 1 \
	"census-sets: line 3 has 4 fields, and the header 3: $ragged$tab_q\n"
row 'the same, the quoted tab in the first row: taken for row names, and refused' '-n Name -g Site' \
	'Site\tName\tNote\nM\t"Heron\tGrey ""big"""\tx\nM\tCoot\t"a, b"\n' '' 1 \
	"census-sets: line 3 has 3 fields, but line 2 has 4, one more than the header, as R writes row names: quote the cells that hold the delimiter, or read each row as line 2 with --ragged$tab_q\n"
row 'delimiter given, not the one found' '-d ; -n c' 'a,b;c\n1,2;3\n' '1\n\n3\n' 0
row 'blank lines before a semicolon header' '-n b' '\xef\xbb\xbf\r\n\r\na;b\r\n1;x\r\n' '1\n\nx\n' 0
row 'a quote inside a header cell is a byte' '-n Species' 'Size 5";Species;Site\n1;"Heron, Grey";M\n' \
	'1\n\nHeron, Grey\n' 0
row 'delimiter given as tab' '-d tab -n b' 'a\tb\n1\t2;3\n' '1\n\n2;3\n' 0
row 'a cell over three lines, folded; blanks trimmed' '-n Species -g Site' \
	'Site,Species\nMarsh,"Heron,\n  Grey\r\n\r\n(juv.)"\n Marsh ,Coot \n' \
	'1\n\nHeron, Grey (juv.)\nCoot\n' 0 \
	"${folded}census-sets: trimmed the blanks around 2 cells\n"
row 'byte order mark and CR LF' '-n Species -g Site -l GROUPS' \
	'\xef\xbb\xbfSite,Species\r\nMarsh,Heron\r\nSpit,"Heron\r\nGrey"\r\n' \
	'2\n\nHeron\n\nHeron Grey\n-l:\nMarsh\nSpit\n' 0 "$folded"
row 'CR alone ends a row, as old Macs wrote' '-n b' 'a,b\r1,x\r2,y\r' '1\n\nx\ny\n' 0
row 'no final line break' '-n b' 'a,b\n1,x\n2,y' '1\n\nx\ny\n' 0
row 'empty cells skip their rows, blank lines are no rows' '-n Species -g Site' \
	'Site,Species\nMarsh,\n,Heron\n\n\r\nMarsh, \nMarsh,Coot\n,\n' '1\n\nCoot\n' 0 \
	'census-sets: trimmed the blanks around 1 cell\ncensus-sets: skipped 2 rows with no Site\ncensus-sets: skipped 2 rows with no Species\n'
row 'short rows lack their last cells' '-n c -g a' 'a,b,c\nx,1\nx,2,y\n' '1\n\ny\n' 0 \
	'census-sets: 1 row has fewer fields than the header, the first on line 2\ncensus-sets: skipped 1 row with no c\n'
row 'a short row that reaches its columns is read, and counted' '-n a' 'a,b,c\n\nx,1\ny\n' '1\n\nx\ny\n' 0 \
	'census-sets: 2 rows have fewer fields than the header, the first on line 3\n'
row 'short rows in a tab table say -q' '-n b' 'a\tb\tc\n1\t"x\ny"\t2\n' '1\n\n"x\n2\n' 0 \
	"census-sets: 2 rows have fewer fields than the header, the first on line 2$tab_q\n"
row 'a short row lacking its count is skipped, not an error' '-n b -w c' 'a,b,c\n1,x\n2,y,3\n' '1\n\ny\ny\ny\n' 0 \
	'census-sets: 1 row has fewer fields than the header, the first on line 2\ncensus-sets: skipped 1 row with no c\n'

# Field counts: R's row names, and rows a delimiter too long.
row "R's write.table with tabs: the header one field short, row names" '-n Species -g Plot' \
	'Plot\tSpecies\n1\tP1\tOak\n2\tP1\tAsh\n3\tP2\tOak\n' '2\n\nOak\nAsh\n\nOak\n' 0 \
	"census-sets: line 2 $row_names\n"
row "R's write.table quoted, read with -q" '-q -n Species -g Plot -l GROUPS' \
	'"Plot"\t"Species"\n"1"\t"P1"\t"Oak"\n"2"\t"P2"\t"Ash"\n' '2\n\nOak\n\nAsh\n-l:\nP1\nP2\n' 0 \
	"census-sets: line 2 $row_names\n"
row "R's quoted tabs without -q: the header's quotes, and -q named" '-n Species -g Plot' \
	'"Plot"\t"Species"\n"1"\t"P1"\t"Oak"\n' '' 1 \
	"census-sets: no column 'Species'; the header's columns are '\"Plot\"', '\"Species\"'; a tab table's quotes are bytes, and -q reads them as quotes\n"
row "pandas's index without a label, commas, after blank lines" '-n Species' \
	'\n\nPlot,Species\n0,P1,Oak\n\n1,P2,Ash\n' '1\n\nOak\nAsh\n' 0 "census-sets: line 4 $row_names\n"
row 'an unquoted comma moves a row: refused' '-n Species -g Site' \
	'Site,Species,Count\nA,Heron,2\nA,Heron, Grey,1\nB,Heron,3\n' '' 1 \
	"census-sets: line 3 has 4 fields, and the header 3: $ragged\n"
row 'the same, --ragged: the row read as far as the header goes, and said' '--ragged -n Species -g Site' \
	'Site,Species,Count\nA,Heron,2\nA,Heron, Grey,1\nB,Heron,3\n' '2\n\nHeron\nHeron\n\nHeron\n' 0 \
	"census-sets: 1 row has more fields than the header, the first on line 3: the fields past the header's were left out\n"
row 'an unquoted comma in the first row only: read as row names, then refused' '-n Species' \
	'Site,Species\nA,Heron, Grey\nB,Coot\n' '' 1 \
	"census-sets: line 3 has 2 fields, but line 2 has 3, one more than the header, as R writes row names: quote the cells that hold the delimiter, or read each row as line 2 with --ragged\n"
row 'first rows short, then one too long: no row names, refused' '-n a' 'a,b,c\nx,1\nx,2,y,z\n' '' 1 \
	"census-sets: line 3 has 4 fields, and the header 3: $ragged\n"
row 'two fields more than the header: no row names' '-n a' 'a,b\nx,1,2,3\n' '' 1 \
	"census-sets: line 2 has 4 fields, and the header 2: $ragged\n"
row 'row names, and a row without: refused, even past the kept columns' '-n a' 'a,b,c\nr1,x,1,2\nr2,y,1,2\nr3,z,1\n' '' 1 \
	"census-sets: line 4 has 3 fields, but line 2 has 4, one more than the header, as R writes row names: quote the cells that hold the delimiter, or read each row as line 2 with --ragged\n"
row 'fields counted past quoted cells no one keeps' '-n a' 'a,b,c\nx,"1,\n2",3\ny,"1,2",3,4\n' '' 1 \
	"census-sets: line 4 has 4 fields, and the header 3: $ragged\n"
row 'quoted header' '-n Common\x20name -g Site' \
	'"Site","Common name"\n"Marsh","Heron"\n' '1\n\nHeron\n' 0
row 'quoted header, column name with a comma' '-n Name,Latin' \
	'"Name,Latin",Site\n"Ardea cinerea",M\n' '1\n\nArdea cinerea\n' 0
wide=$(for k in $(seq 1 40); do printf '"c""%d""",' "$k"; done)
row 'a header of 41 quoted columns, the one named last' '-n last' "${wide}last\\n$(printf 'x,%.0s' {1..40})Heron\\n" \
	'1\n\nHeron\n' 0
row 'duplicate header name, used' '-n Species' \
	'Species,Site,Species\nHeron,M,Coot\n' '' 1 \
	"census-sets: the header names two columns 'Species', columns 1 and 3: which one?\n"
row 'duplicate header name, not used' '-n Name' 'Note,Name,Note\na,Heron,b\n' '1\n\nHeron\n' 0
row 'missing column' '-n Species -g Location' 'Site,Species,Count\nM,Heron,1\n' '' 1 \
	"census-sets: no column 'Location'; the header's columns are 'Site', 'Species', 'Count'\n"
row 'column names are exact' '-n species' 'Species\nHeron\n' '' 1 \
	"census-sets: no column 'species'; the header's columns are 'Species'\n"
row 'unterminated quote' '-n b' 'a,b\n1,x\n2,"y\n3,z\n' '' 1 "census-sets: line 3: $open_quote\n"
row 'unterminated quote after a quoted line break' '-n b' 'a,b\n1,"x\ny"\n2,"y\n' '' 1 \
	"census-sets: line 4: $open_quote\n"
row 'unterminated quote in a field no one keeps, after a quoted line break' '-n a' 'a,b,c\n1,"x\ny","z\n' '' 1 \
	"census-sets: line 3: $open_quote\n"
row 'quote at the end of input closes the cell' '-n b' 'a,b\n1,"x"' '1\n\nx\n' 0
row 'text after a closing quote is kept' '-n b' 'a,b\n1,"x"y z\n' '1\n\nxy z\n' 0
row 'tab dump whose cells begin with quotes, -r' '-r -n b -g a' \
	'a\tb\n1\t"Big" Creek\n1\t"x\n2\ty\n' '2\n\n"Big" Creek\n"x\n\ny\n' 0
row 'the same dump without -r: a tab table has no quoting' '-n b -g a' 'a\tb\n1\t"Big" Creek\n1\t"x\n2\ty\n' \
	'2\n\n"Big" Creek\n"x\n\ny\n' 0
row 'the same dump with -q: the quote is never closed' '-q -n b -g a' 'a\tb\n1\t"Big" Creek\n1\t"x\n2\ty\n' '' 1 \
	"census-sets: line 3: a quote opened here is never closed, so the rest of the input would be one cell; if the file's quotes are plain bytes, read it without -q\n"
row 'a tab table whose quoted cell holds a line break, as in the issue' '-n sp' 'sp\tnote\nA\t"x\nA\ty"\nB\tz\n' \
	'1\n\nA\nA\nB\n' 0
row 'the same with -q, as Excel writes tabs' '-q -n sp' 'sp\tnote\nA\t"x\nA\ty"\nB\tz\n' '1\n\nA\nB\n' 0
row 'a tab given with -d reads quotes as bytes too' '-d tab -n b' 'a\tb\n1\t"x\n' '1\n\n"x\n' 0
row '-r with commas: quotes are bytes' '-r -n b' 'a,b\n1,"x\n2,y"\n' '1\n\n"x\ny"\n' 0
row 'counts of 0, 1 and many' '-n Species -g Site -w Count' \
	'Site,Species,Count\nM,Heron,1\nM,Coot,0\nM,Teal,3\nS,Gull,0\nM,Heron, 2 \n' \
	'2\n\nHeron\nTeal\nTeal\nTeal\nHeron\nHeron\n\n' 0 'census-sets: trimmed the blanks around 1 cell\n'
row 'count with a decimal comma' '-n Species -w Count' 'Species;Count\nHeron;1,5\n' '' 1 \
	"census-sets: line 2, column 'Count': the count '1,5' is not a whole number of 0 or more\n"
for bad in -1 1e3 +4 x 2.5 2.01 .0 2.0.0 '2.0 0' 0x10; do
	row "bad count '$bad'" '-n Species -w Count' "Species,Count\nHeron,1\nCoot,$bad\n" '' 1 \
		"census-sets: line 3, column 'Count': the count '$bad' is not a whole number of 0 or more\n"
done
row "pandas's counts: 2.0 is 2, and 0.0 writes nothing" '-n Species -w Count' \
	'Species,Count\nHeron,2.0\nCoot,1.\nTeal,0.0\nGull,3.000\n' '1\n\nHeron\nHeron\nCoot\nGull\nGull\nGull\n' 0
row 'an empty count: an error, naming --empty-count' '-n Species -w Count' 'Species,Count\nHeron,1\nCoot,\n' '' 1 \
	"census-sets: line 3, column 'Count': the count is empty; --empty-count=N reads an empty count as N, 0 to skip its row\n"
row '--empty-count=0 skips the row, and says so' '-n Species -w Count --empty-count=0' \
	'Species,Count\nHeron,2\nCoot, \nTeal,1\n' '1\n\nHeron\nHeron\nTeal\n' 0 \
	'census-sets: trimmed the blanks around 1 cell\ncensus-sets: 1 row had no count, read as 0\n'
row '--empty-count 1 counts the row once' '-n Species -w Count --empty-count 1' \
	'Species,Count\nHeron,2\nCoot,\n' '1\n\nHeron\nHeron\nCoot\n' 0 'census-sets: 1 row had no count, read as 1\n'
row "R's NA is a name unless --missing says" '-n sex -g island' \
	'island,sex\nTorgersen,female\nTorgersen,NA\nTorgersen,male\n' '1\n\nfemale\nNA\nmale\n' 0
row '--missing=NA: names, groups and counts' '-n sex -g island -w n --missing=NA --missing NULL --empty-count=0' \
	'island,sex,n\nTorgersen,female,1\nTorgersen,NA,2\nNA,male,1\nTorgersen,male,NA\nBiscoe, NULL ,1\nBiscoe,NAN,1\n' \
	'2\n\nfemale\n\nNAN\n' 0 \
	'census-sets: trimmed the blanks around 1 cell\ncensus-sets: skipped 1 row with no island\ncensus-sets: skipped 2 rows with no sex\ncensus-sets: 1 row had no count, read as 0\n'
row 'a missing count without --empty-count: an error' '-n sex -w n --missing=NA' 'sex,n\nmale,NA\n' '' 1 \
	"census-sets: line 2, column 'n': the count 'NA' is missing; --empty-count=N reads a missing count as N, 0 to skip its row\n"
row '--missing in a code page table' '-e cp1252 -n S --missing=n\xc3\xa9ant' 'S\nn\xe9ant\nx\n' '1\n\nx\n' 0 \
	'census-sets: skipped 1 row with no S\n'
row '--missing in a list' '--list --missing=NA' 'x\nNA\n\ny\n' '1\n\nx\ny\n' 0 'census-sets: skipped 2 lines with no name\n'
row 'a skipped row needs no count' '-n Species -w Count' 'Species,Count\n,x\nHeron,2\n' '1\n\nHeron\nHeron\n' 0 \
	'census-sets: skipped 1 row with no Species\n'
for big in 18446744073709551616 99999999999999999999 9223372036854775808 9223372036854775808.0; do
	row "count $big: too large" '-n Species -w Count' "Species,Count\nHeron,$big\n" '' 1 \
		"census-sets: line 2, column 'Count': the count '$big' is too large: census counts up to 9223372036854775807 names in a data set\n"
done
row 'counts that add up past what census counts' '-n Species -g Site -w Count' \
	'Site,Species,Count\nM,Heron,9223372036854775807\nS,Coot,1\nM,Teal,1\n' '' 1 \
	"census-sets: line 4: the counts of the group 'M' add up to more than 9223372036854775807, the most census counts\n"
row 'counts past what census counts, without groups' '-n Species -w Count' \
	'Species,Count\nHeron,9223372036854775807\nCoot,1\n' '' 1 \
	"census-sets: line 3: the counts add up to more than 9223372036854775807, the most census counts\n"
row 'code page 1252' '-e cp1252 -n Esp\xc3\xa8ce -g Site' \
	'Site;Esp\xe8ce\n\xc9tang;H\xe9ron cendr\xe9\n\xc9tang;\x93Grebe\x94 \x80\n' \
	'1\n\nH\xc3\xa9ron cendr\xc3\xa9\n\xe2\x80\x9cGrebe\xe2\x80\x9d \xe2\x82\xac\n' 0
row 'code page 1252 read as UTF-8' '-n Species' 'Species\nH\xe9ron\n' '' 1 \
	"census-sets: line 2, column 'Species': $notutf8\n"
row 'code page 1252 in a group read as UTF-8' '-n Species -g Site' 'Site,Species\n\xc9tang,Heron\n' '' 1 \
	"census-sets: line 2, column 'Site': $notutf8\n"
row 'code page 1252 in the header read as UTF-8' '-n Species' 'Esp\xe8ce,Species\nx,Heron\n' '' 1 \
	"census-sets: line 1, the header's column 1: $notutf8\n"
row 'Latin-1' '-e latin1 -n Species' 'Species\n\x80\xe9\n' '1\n\n\xc2\x80\xc3\xa9\n' 0
row 'Windows-1252 unassigned bytes' '-e windows-1252 -n Species' 'Species\n\x81\x8d\n' '1\n\n\xc2\x81\xc2\x8d\n' 0
row 'overlong UTF-8 and surrogates' '-n Species' 'Species\n\xc0\xaf\n' '' 1 \
	"census-sets: line 2, column 'Species': $in_runs\n"
row 'UTF-8 surrogate' '-n Species' 'Species\n\xed\xa0\x80\n' '' 1 "census-sets: line 2, column 'Species': $in_runs\n"
row 'a cell named by its own line, past a quoted line break and blank lines' '-n b' 'a,b\n\n"x\ny",H\xe9ron\n' '' 1 \
	"census-sets: line 4, column 'b': $notutf8\n"
row 'a blank line is no row: the line an editor shows' '-n n' 'n\n\n\nA\0\n' '' 1 \
	"census-sets: line 4, column 'n': a NUL byte, which would end the name there\n"
row 'UTF-8 four bytes' '-n Species' 'Species\n\xf0\x9f\x90\xa6 bird\n' '1\n\n\xf0\x9f\x90\xa6 bird\n' 0
row 'NUL in a name' '-n Species' 'Species\nHe\0ron\n' '' 1 \
	"census-sets: line 2, column 'Species': a NUL byte, which would end the name there\n"
row 'bytes past the kept columns are not read as text' '-n a' 'a,b\nx,\xff\xfe\0\n' '1\n\nx\n' 0
row 'UTF-16 table' '-n a' '\xff\xfea\0,\0b\0\n\0' '' 1 "census-sets: $utf16_mark\n"
row 'empty input' '-n a' '' '' 1 'census-sets: the table is empty: no header row names its columns\n'
row 'unterminated quote in the header' '-n a' '"a,b\n' '' 1 'census-sets: line 1: a quote in the header is never closed\n'
row 'two group columns, tab-split in the groups file' '-n S -g Site -g Day -l GROUPS' \
	'Site,Day,S\nM,1,a\nM,2,b\nM,1,c\n' '2\n\na\nc\n\nb\n-l:\nM\t1\nM\t2\n' 0
row 'the same column for group and name' '-n S -g S' 'S\na\nb\na\n' '2\n\na\na\n\nb\n' 0
row 'a group whose cell holds a line break' '-n S -g Site -l GROUPS' \
	'Site,S\n"North\nPool",a\nNorth Pool,b\n' '1\n\na\nb\n-l:\nNorth Pool\n' 0 "$folded"

# What the bytes are: UTF-16, gzip, an archive, another code page, a
# spreadsheet's sep= line.
bytes_of() { od -An -v -tx1 | tr -d ' \n' | sed 's/../\\x&/g'; } # stdin as printf %b escapes
unicode_text=$(printf '\xef\xbb\xbfArt\tAnzahl\r\nM\xc3\xb6ller\t2\r\nM\xc3\xbcller\t1\r\n' | iconv -f UTF-8 -t UTF-16LE | bytes_of)
row "Excel's Unicode Text: UTF-16LE, its mark, tabs, CR LF" '-e utf-16 -n Art -w Anzahl' "$unicode_text" \
	'1\n\nM\xc3\xb6ller\nM\xc3\xb6ller\nM\xc3\xbcller\n' 0
row 'the same, not asked for' '-n Art' "$unicode_text" '' 1 "census-sets: $utf16_mark\n"
row 'UTF-16BE without a mark' '-e UTF16 -n b' "$(printf 'a,b\n1,\xe2\x82\xac\n' | iconv -f UTF-8 -t UTF-16BE | bytes_of)" \
	'1\n\n\xe2\x82\xac\n' 0
row 'UTF-16LE without a mark, not asked for' '-n b' "$(printf 'a,b\n1,x\n' | iconv -f UTF-8 -t UTF-16LE | bytes_of)" \
	'' 1 "census-sets: $utf16_unmarked\n"
row '-e utf-16 on a UTF-8 table' '-e utf-16 -n b' 'a,b\n1,x\n' '' 1 \
	'census-sets: -e utf-16, but the input is not UTF-16: it has no byte order mark, and no NUL byte in its start, as the UTF-16 of a header'"'"'s delimiters and line breaks has\n'
row 'UTF-16 cut in half a character' '-e utf-16 -n a' '\xff\xfea\0\n\0x' '' 1 \
	'census-sets: the UTF-16 ends in half a character, at byte 6\n'
# A build without a gzip library (one for a machine Debian has none for)
# refuses gzip, naming the command that reads it.
printf '\x1f\x8b\x08' >"$work/in"
if run_sets -n a; [ "$(cat "$work/err")" = "$(printf 'census-sets: %s\n' "$no_gzip" | as_written)" ]; then
	gzip_row() { row "$1, in a build without gzip" "$2" "$3" '' 1 "census-sets: $no_gzip\n"; }
else
	gzip_row() { row "$@"; }
fi
gzipped=$(printf 'Site;Esp\xc3\xa8ce\r\nMarais;H\xc3\xa9ron\r\n' | gzip -n | bytes_of)
gzip_row 'a gzipped export on standard input' '-n Esp\xc3\xa8ce -g Site' "$gzipped" '1\n\nH\xc3\xa9ron\n' 0
gzip_row 'two gzip members, as cat a.gz b.gz makes' '-n b' "$(printf 'a,b\n1,x\n' | gzip -n | bytes_of)$(printf '2,y\n' | gzip -n | bytes_of)" \
	'1\n\nx\ny\n' 0
gzip_row 'a gzipped UTF-16 table' '-e utf-16 -n Art' "$(printf '%b' "$unicode_text" | gzip -n | bytes_of)" \
	'1\n\nM\xc3\xb6ller\nM\xc3\xbcller\n' 0
gzip_row 'a gzip download cut short' '-n Species' "$(printf 'Species\nHeron\n' | gzip -n | head -c 20 | bytes_of)" '' 1 \
	'census-sets: the gzip data ends before its end: is the file cut short?\n'
gzip_row 'gzip data that fails its check' '-n Species' "$(printf 'Species\nHeron\n' | gzip -n | perl -0777 -pe 'substr($_, -8, 1) ^= "\x01"' | bytes_of)" '' 1 \
	"census-sets: the gzip data is corrupt: it fails gzip's own checks\n"
if [ "$line_end" = crlf ]; then unzip_command='tar -xOf FILE'; else unzip_command='unzip -p FILE'; fi
row 'an occurrence download, a zip of one file' '-n species' \
	'PK\x03\x04\x14\0\x08\0\x08\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x12\0\0\x000012345-241107.csv\xed\x9d' '' 1 \
	"census-sets: the input is a zip archive, whose first file is '0012345-241107.csv', and census-sets reads a table: $unzip_command \"0012345-241107.csv\" | census-sets ...\n"
row 'a Mac Roman export' '-n Esp\xc3\xa8ce' 'Esp\x8fce;Site\nH\x8eron cendr\x8e;\x83tang\n' '' 1 \
	"census-sets: line 1, the header's column 1: bytes that are not UTF-8; they look like Mac Roman, as Excel for Mac's \"CSV (Macintosh)\" writes, which census-sets does not read: save the table as \"CSV UTF-8\", or convert it with iconv -f MACINTOSH -t UTF-8\n"
row "Excel's sep=; line sets the delimiter" '-n Esp\xc3\xa8ce -g Site' \
	'sep=;\r\nSite;Esp\xc3\xa8ce;Note\r\nMarais;H\xc3\xa9ron;a, b\r\n' '1\n\nH\xc3\xa9ron\n' 0
row 'sep= with a tab, after a byte order mark' '-n b,c' '\xef\xbb\xbfsep=\t\na\tb,c\n1\t2,3\n' '1\n\n2,3\n' 0
row 'the rows after sep= keep the file'"'"'s line numbers' '-n b' 'sep=,\na,b\n1,"x\n' '' 1 \
	"census-sets: line 3: $open_quote\n"
row '-d wins over sep=' '-d ; -n b,c' 'sep=,\na;b,c\n1;2,3\n' '1\n\n2,3\n' 0
# A Ctrl+Z byte (0x1A), as a stray one in an export, is a byte like any
# other; census on Windows would end its input at one in a name.
row 'a Ctrl+Z in a column not kept, and in a group' '-n b -g c' 'a,b,c\n\x1a,x,g\x1a\n2,y,g\x1a\n' '1\n\nx\ny\n' 0
if [ "$line_end" = crlf ]; then
	row 'a Ctrl+Z in a name, which census would end at' '-n b' 'a,b\n1,x\x1ay\n2,z\n' '' 1 \
		"census-sets: line 2, column 'b': a Ctrl+Z byte (0x1A), which would end census's input there, as Windows reads it\n"
	row 'a Ctrl+Z in a plain list' '--list' 'Heron\n\x1a\n' '' 1 \
		"census-sets: line 2: a Ctrl+Z byte (0x1A), which would end census's input there, as Windows reads it\n"
else
	row 'a Ctrl+Z in a name' '-n b' 'a,b\n1,x\x1ay\n2,z\n' '1\n\nx\x1ay\nz\n' 0
fi

# A cell of 600 000 bytes over two lines, past the first block of the reader.
big=$(head -c 300000 /dev/zero | tr '\0' x)
row 'a cell larger than a block' '-n b -g a' "a,b\\n1,\"$big\\n$big\"\\n2,y\\n" "2\\n\\n$big $big\\n\\ny\\n" 0 "$folded"

# Plain lists.
row 'list' '--list' 'Heron\nLynx\nHeron\n' '1\n\nHeron\nLynx\nHeron\n' 0
row 'list with a byte order mark, CR LF, blanks and empty lines' '--list' \
	'\xef\xbb\xbfHeron\r\n\r\n  Lynx \r\n \r\n"Heron"\r\n' '1\n\nHeron\nLynx\n"Heron"\n' 0 \
	'census-sets: trimmed the blanks around 2 cells\ncensus-sets: skipped 2 empty lines\n'
row 'empty list' '--list' '' '1\n\n' 0
row 'list in UTF-16' '--list' '\xfe\xff\0H\0\n' '' 1 "census-sets: $utf16_mark\n"
row 'list in UTF-16, read as such' '--list -e utf-16' '\xfe\xff\0H\0\xe9\0\n' '1\n\nH\xc3\xa9\n' 0
row 'list in code page 1252' '--list -e cp1252' 'H\xe9ron\n' '1\n\nH\xc3\xa9ron\n' 0
row 'list not UTF-8' '--list' 'Heron\nH\xe9ron\n' '' 1 "census-sets: line 2: $notutf8\n"
row 'list with a NUL, as UTF-16 without its mark has' '--list' 'H\0e\0\n\0' '' 1 "census-sets: $utf16_unmarked\n"
row 'list with a NUL' '--list' 'Heron\nLy\0nx\n' '' 1 "census-sets: line 2: a NUL byte, which would end the name there\n"

# The command line, by getopt_long.
try="Try 'census-sets --help' for the options.\n"
row 'no name column' '' 'a\n' '' 1 "census-sets: which column holds the names? -n NAME-COLUMN, as the header row names it\n$try"
row 'unknown option' '-x -n a' 'a\n' '' 1 "census-sets: unknown option -x\n$try"
row 'unknown option in a bundle' '-rxn a' 'a\n' '' 1 "census-sets: unknown option -x\n$try"
row 'unknown long option' '--nmae=a' 'a\n' '' 1 "census-sets: unknown option --nmae\n$try"
row 'option without its value' '-n' 'a\n' '' 1 "census-sets: option -n needs a value\n$try"
row 'long option without its value' '-n a --group' 'a\n' '' 1 "census-sets: option --group needs a value\n$try"
row 'long option given a value it takes none of' '-n a --raw=yes' 'a\n' '' 1 "census-sets: option --raw takes no value\n$try"
row 'unknown encoding' '-n a -e ucs-2' 'a\n' '' 1 \
	"census-sets: unknown encoding 'ucs-2': utf-8, cp1252 (Windows-1252), latin1 (ISO-8859-1) or utf-16\n$try"
row 'bad delimiter' '-n a -d ab' 'a\n' '' 1 \
	"census-sets: the delimiter is one byte, not a quote or a line break (-d tab for a tab): 'ab'\n$try"
row 'list with columns' '--list -n a' 'a\n' '' 1 "census-sets: --list takes a plain list, one name a line: no columns\n$try"
row '-l without -g' '-n a -l GROUPS' 'a\n' '' 1 "census-sets: -l writes the groups of -g, and there are none\n$try"
row '--empty-count without -w' '-n a --empty-count=0' 'a\n' '' 1 \
	"census-sets: --empty-count says what an empty count of -w is, and there is no -w\n$try"
row '--empty-count not a number' '-n a -w b --empty-count=-1' 'a\n' '' 1 \
	"census-sets: --empty-count takes a whole number of 0 or more, the count an empty one stands for: '-1'\n$try"
row '-q and -r' '-qr -n a' 'a\n' '' 1 "census-sets: -q reads quotes, and -r reads them as bytes: which one?\n$try"
row 'two files' '-n a x y' 'a\n' '' 1 "census-sets: one table at a time: 'y'\n$try"
row 'a file that is not there' '-n a /nonexistent/t.csv' '' '' 1 \
	'census-sets: /nonexistent/t.csv: No such file or directory\n'
census_input=no
help=$(sed -n '/^const char SETS_HELP\[\] =$/,/;$/p' "$(dirname "$0")/../../src/sets/options.cpp" | sed -n 's/^\t"\(.*\)\\n"[;]*$/\1/p')
row '--help: every option a line' '--help -x' '' "$help\n" 0
row '-h' '-h' '' "$help\n" 0
version=$(sed -n 's/^project(census VERSION \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
row '--version' '--version' '' "census-sets $version\\n" 0
census_input=yes
row 'attached values and standard input as -' '-nb -g a -' 'a,b\n1,x\n' '1\n\nx\n' 0
row 'bundled options, and the file before them' '-rn b TABLE -ga' 'a,b\n1,"x\n' '1\n\n"x\n' 0
row 'long options, and an abbreviation' '--name=b --gro a --delimiter=; --encoding latin1' 'a;b\n1;\xe9\n' \
	'1\n\n\xc3\xa9\n' 0
row 'a file after --' '-n b -- TABLE' 'a,b\n1,x\n' '1\n\nx\n' 0
if [ "$line_end" = crlf ]; then
	census_input=no
	row "/? on Windows, as cmd.exe's programs take it" '/?' '' "$help\n" 0
	census_input=yes
else
	row '/? elsewhere is a file' '-n a /?' '' '' 1 "census-sets: /?: No such file or directory\n"
	row 'a folder for a table: its name in the message' '-n a /' '' '' 1 "census-sets: /: read error: Is a directory\n"
fi

# -l: written once the whole table is read, renamed into place.
groups_before='Old\n'
row '-l after a failure: the file as it was' '-n b -g a -l GROUPS' 'a,b\n1,"x\n' '-l:\nOld\n' 1 \
	"census-sets: line 2: $open_quote\n"
row '-l, an empty table: the file as it was' '-n b -g a -l GROUPS' '' '-l:\nOld\n' 1 \
	'census-sets: the table is empty: no header row names its columns\n'
row '-l replaced once the table is read' '-n b -g a -l GROUPS' 'a,b\n1,x\n' '1\n\nx\n-l:\n1\n' 0
groups_before=
row '-l naming the table: refused' '-n b -g a -l TABLE TABLE' 'a,b\n1,x\n' '' 1 \
	"census-sets: -l WORK/in names the table being read, which the groups would replace\n"
[ "$(cat "$work/in")" = "$(printf 'a,b\n1,x')" ]
check '-l naming the table: the table as it was' $?
# Wine gives standard input from a shell's file no volume of its own.
if [ "$line_end" = lf ]; then
	row '-l naming the table on standard input: refused' '-n b -g a -l TABLE' 'a,b\n1,x\n' '' 1 \
		"census-sets: -l WORK/in names the table being read, which the groups would replace\n"
fi
row '-l into a folder that is not there' '-n b -g a -l /nonexistent/groups' 'a,b\n1,x\n' '' 1 \
	"census-sets: /nonexistent/groups: No such file or directory\n"
[ -z "$(find "$work" -name '*census-sets-*')" ]
check '-l leaves no new file behind' $? "$(find "$work" -name '*census-sets-*')"
if [ "$line_end" = lf ]; then
	printf 'Old\n' >"$work/groups"
	chmod 640 "$work/groups"
	printf 'a,b\n1,x\n' | "$sets" -n b -g a -l "$work/groups" >/dev/null 2>&1
	[ "$(stat -c %a "$work/groups")" = 640 ] && [ "$(cat "$work/groups")" = 1 ]
	check '-l keeps the mode of the file it replaces' $? "$(stat -c %a "$work/groups")"
	ln -sf groups "$work/link"
	printf 'a,b\n2,x\n' | "$sets" -n b -g a -l "$work/link" >/dev/null 2>&1
	[ -L "$work/link" ] && [ "$(cat "$work/groups")" = 2 ]
	check '-l through a symbolic link writes the file it points to' $? "$(readlink "$work/link")"
fi

# Output that cannot be written, on Linux.
if [ "$line_end" = lf ] && [ -e /dev/full ]; then
	printf 'a\nx\n' >"$work/in"
	"$sets" -n a <"$work/in" >/dev/full 2>"$work/err"
	status=$?
	[ "$status" = 1 ] && [ "$(cat "$work/err")" = 'census-sets: write error: No space left on device' ]
	check 'output is full' $? "status $status, $(cat "$work/err")"
	"$sets" -n a -g a -l /dev/full <"$work/in" >"$work/out" 2>"$work/err"
	status=$?
	[ "$status" = 1 ] && [ ! -s "$work/out" ] && [ "$(cat "$work/err")" = 'census-sets: /dev/full: No space left on device' ]
	check 'groups file is full: no census input' $? "status $status, $(cat "$work/err")"
fi

# A standard descriptor the shell closed: the groups' file must not take its
# number, so that neither census's input nor the messages go into it.
if [ "$line_end" = lf ]; then
	printf 'Site,Species\n M ,Heron\n' >"$work/in"
	"$sets" -n Species -g Site -l "$work/groups" <"$work/in" >&- 2>"$work/err"
	status=$?
	[ "$status" = 1 ] && [ "$(cat "$work/groups")" = M ] && grep -q '^census-sets: write error' "$work/err"
	check 'standard output closed: an error, and the groups alone in their file' $? "status $status, $(cat "$work/groups")"
	"$sets" -n Species -g Site -l "$work/groups" <"$work/in" >"$work/out" 2>&-
	status=$?
	[ "$status" = 0 ] && [ "$(cat "$work/groups")" = M ] && [ "$(cat "$work/out")" = "$(printf '1\n\nHeron')" ]
	check 'standard error closed: the groups alone in their file' $? "status $status, $(cat "$work/groups")"
fi

# The example export, as the recipes read it.
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
cp "$examples/sightings.csv" "$work/in"
run_sets -n Species -g Site
status=$?
[ "$status" = 0 ] && [ "$(head -c 3 "$work/out")" = "$(printf '3\n\n')" ] && [ "$(grep -c . "$work/out")" = 31 ]
check 'the example export' $? "status $status"
finish
