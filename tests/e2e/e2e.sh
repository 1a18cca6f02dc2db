#!/bin/bash
# SPDX-License-Identifier: ISC
# End-to-end cases: run census on each input and compare stdout, stderr and
# the exit status with what is expected. With crlf, census is a Windows
# program: its lines, on stdout and stderr, end in CR LF.
set -u
census=${1:?usage: e2e.sh path/to/census [lf|crlf]}
line_end=${2:-lf}
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
args=() # command-line arguments for the next runs

# The expected text of a file of lines, as census's platform ends them.
as_written() { # file
	if [ "$line_end" = crlf ]; then
		perl -pe 's/\n/\r\n/g' "$1"
	else
		cat "$1"
	fi
}

# Compares one finished run in $work with the expected output, errors, status.
verdict() { # name expected-status
	local name=$1 status=$2 got=$3
	as_written "$work/want" >"$work/want_written"
	as_written "$work/want_err" >"$work/want_err_written"
	if cmp -s "$work/out" "$work/want_written" && cmp -s "$work/err" "$work/want_err_written" && [ "$got" = "$status" ]; then
		passed=$((passed + 1))
	else
		failed=$((failed + 1))
		echo "FAIL: $name (status $got, expected $status)"
		diff <(od -c "$work/want_written") <(od -c "$work/out") | head -20
		diff "$work/want_err_written" "$work/err" | head -5
	fi
}

# Runs census on a file into $work/out and $work/err, again if wine, under
# load, could not start it at all (it says so on stdout, census never ran).
run_census() { # input-file
	local tries=0 status
	while :; do
		"$census" "${args[@]}" <"$1" >"$work/out" 2>"$work/err"
		status=$?
		tries=$((tries + 1))
		if [ $status = 0 ] || [ $tries = 3 ] || ! grep -q '^Application could not be started' "$work/out"; then
			return $status
		fi
	done
}

# Runs the case in $work/in, then its twin with every line feed made a CR
# LF, as a spreadsheet export writes them: both must give the same output.
run_with_twin() { # name expected-status
	run_census "$work/in"
	verdict "$1" "$2" $?
	if [ "$(tr -dc '\n' <"$work/in" | wc -c)" -gt 0 ]; then
		perl -pe 's/\n/\r\n/g' "$work/in" >"$work/in_crlf"
		run_census "$work/in_crlf"
		verdict "$1 (CR LF)" "$2" $?
	fi
}

# A case written inline: input, stdout and stderr as printf %b strings.
row() { # name input expected-stdout expected-status [expected-stderr]
	printf '%b' "$2" >"$work/in"
	printf '%b' "$3" >"$work/want"
	printf '%b' "${5:-}" >"$work/want_err"
	run_with_twin "$1" "$4"
}

# A case where a carriage return is data: it has no CR LF twin.
row_lf() { # name input expected-stdout expected-status
	printf '%b' "$2" >"$work/in"
	printf '%b' "$3" >"$work/want"
	: >"$work/want_err"
	run_census "$work/in"
	verdict "$1" "$4" $?
}

# A case whose input and expected stdout are made by shell commands.
generated() { # name input-command expected-command expected-status
	eval "$2" >"$work/in"
	eval "$3" >"$work/want"
	: >"$work/want_err"
	run_with_twin "$1" "$4"
}

# A case whose standard streams are not plain files: nothing on stdout.
redirected() { # name redirections expected-status expected-stderr
	: >"$work/want" >"$work/out"
	printf '%b' "$4" >"$work/want_err"
	eval "\"\$census\" $2 2>\"\$work/err\""
	verdict "$1" "$3" $?
}

#   name                          input                                     expected stdout                      status
row 'worked example'              '2\n\nHeron\nLynx\nHeron\nheron\nLynx\n\nBadger\n' \
	'Heron 40.0000\nLynx 40.0000\nheron 20.0000\n\nBadger 100.0000\n' 0
row 'no final line feed'          '2\n\nHeron\nLynx\nHeron\nheron\nLynx\n\nBadger' \
	'Heron 40.0000\nLynx 40.0000\nheron 20.0000\n\nBadger 100.0000\n' 0
row 'thirds'                      '1\n\na\nb\nc\n'                          'a 33.3333\nb 33.3333\nc 33.3333\n'   0
row 'two of three'                '1\n\na\nb\na\n'                          'a 66.6667\nb 33.3333\n'              0
row 'one in 128 rounds to even'   "1\n\na\n$(printf 'b\\n%.0s' {1..127})"   'a 0.7812\nb 99.2188\n'               0
row 'count of zero'               '0\n\nHeron\n'                            ''                                    0
row 'negative count'              '-3\n\nHeron\n'                           ''                                    0
row 'plus sign'                   '+1\n\nHeron\n'                           'Heron 100.0000\n'                    0
row 'count after blank lines'     ' \n\t\n  1\n\nHeron\n'                   'Heron 100.0000\n'                    0
row 'leading zeros'               '0001\n\nHeron\n'                         'Heron 100.0000\n'                    0
row 'line after count discarded'  '1\nHeron\nLynx\n'                        'Lynx 100.0000\n'                     0
row 'text after the count'        '1 data set\n\nHeron\n'                   'Heron 100.0000\n'                    0
row 'count then end of input'     '1'                                       ''                                    0
row 'count larger than data'      '3\n\nHeron\n'                            'Heron 100.0000\n\n\n'                0
row 'count larger, no data'       '3\n\n'                                   '\n\n'                                0
row 'two empty lines in a row'    '3\n\na\n\n\nb\n'                         'a 100.0000\n\n\nb 100.0000\n'        0
row 'input after last data set'   '1\n\na\n\nb\n'                           'a 100.0000\n'                        0
row 'empty data set first'        '2\n\n\nb\n'                              '\nb 100.0000\n'                      0
row 'line of spaces is a name'    '1\n\n   \na\n   \n'                      '    66.6667\na 33.3333\n'             0
row 'trailing space is distinct'  '1\n\na\na \n'                            'a 50.0000\na  50.0000\n'             0
row 'NUL ends the name'           '1\n\nab\0cd\nab\n'                       'ab 100.0000\n'                       0
row 'NUL first ends the data set' '2\n\na\n\0b\nc\n'                        'a 100.0000\n\nc 100.0000\n'          0
row_lf 'lone CR is part of the name' '1\n\na\rb\na\r\r\n'                      'a\r 50.0000\na\rb 50.0000\n'         0
row_lf 'CR at end of input kept'        '1\n\na\r'                                'a\r 100.0000\n'                      0
row 'CR LF after NUL'             '1\n\na\0\r\n'                            'a 100.0000\n'                        0
# Ctrl+Z ends the input where a text mode says so, on Windows, and the
# bytes after it are counted (none after it holds a line feed, so that the
# CR LF twin has as many).
ctrl_z='census: a Ctrl+Z byte (0x1A) ended the input, as Windows'"'"'s text mode reads it:'
if [ "$line_end" = crlf ]; then
	row 'a final Ctrl+Z ends the input'   '1\n\na\nb\na\n\x1a'           'a 66.6667\nb 33.3333\n'            0
	row 'a Ctrl+Z mid-file ends it'       '2\n\na\nb\x1acd'           'a 50.0000\nb 50.0000\n\n'         0 \
		"$ctrl_z 2 bytes after it were left unread\n"
	row 'a Ctrl+Z starting a data set'    '2\n\na\n\n\x1ab'            'a 100.0000\n\n'                    0 \
		"$ctrl_z 1 byte after it was left unread\n"
	row 'a Ctrl+Z before the count'       '\x1a1 bird'                  '' 1 \
		"census: missing count of data sets\n$ctrl_z 6 bytes after it were left unread\n"
	row 'bytes after the data sets are no concern' '1\n\na\n\nb\x1ac' 'a 100.0000\n'                        0
	# A pipe that stays open: census reports at the Ctrl+Z and waits for
	# nothing more, counting what its read held after it.
	printf 'a 100.0000\n' >"$work/want"
	printf '%s 2 bytes after it, at least, were left unread\n' "$ctrl_z" >"$work/want_err"
	mkfifo "$work/pipe"
	{ printf '1\n\na\n\x1acd'; exec sleep 120; } >"$work/pipe" &
	writer=$!
	timeout 60 "$census" <"$work/pipe" >"$work/out" 2>"$work/err"
	verdict 'a Ctrl+Z from a pipe that stays open' 0 $?
	kill "$writer" 2>/dev/null
else
	row 'a 0x1A byte is a name byte'  '1\n\n\x1a\na\x1a\n\x1a\n'                  '\x1a 66.6667\na\x1a 33.3333\n'       0
fi
row 'byte order'                  '1\n\nb\nB\n \n9\n\x80\n\xff\n~\n'        \
	'  14.2857\n9 14.2857\nB 14.2857\nb 14.2857\n~ 14.2857\n\x80 14.2857\n\xff 14.2857\n' 0
row 'prefix sorts first'          '1\n\nHeron\nHer\n'                       'Her 50.0000\nHeron 50.0000\n'         0
row 'names of 30 and 31 bytes'    "1\n\n$(printf 'x%.0s' {1..31})\n$(printf 'x%.0s' {1..30})\n$(printf 'x%.0s' {1..31})\n" \
	"$(printf 'x%.0s' {1..30}) 33.3333\n$(printf 'x%.0s' {1..31}) 66.6667\n" 0
row 'long framing lines'          "1 $(printf 'x%.0s' {1..100})\n$(printf 'y%.0s' {1..100})\na\n" 'a 100.0000\n' 0
args=(--help -v 2 /nonexistent)
row 'arguments are ignored'       '1\n\na\n'                                'a 100.0000\n'                        0
# Given arguments, a count that cannot be read says that census takes none.
no_options=' (census takes no options and reads standard input: census < survey.txt)'
row 'arguments, and no count'     ''                    '' 1 "census: missing count of data sets$no_options\n"
row 'arguments, and names first'  'Heron\nLynx\n'       '' 1 "census: input does not begin with a count of data sets$no_options\n"
args=(survey.txt)
row 'an operand, and a bad count' '99999999999\n\na\n' '' 1 "census: count of data sets does not fit a 32-bit integer$no_options\n"
args=()

# Errors: nothing on stdout, one line on stderr, status 1.
row 'empty input'                 ''                    '' 1 'census: missing count of data sets\n'
row 'blank input'                 ' \n\n'               '' 1 'census: missing count of data sets\n'
row 'no count'                    'Heron\n'             '' 1 'census: input does not begin with a count of data sets\n'
row 'sign without digits'         '-\n\nHeron\n'        '' 1 'census: input does not begin with a count of data sets\n'
row 'count too large'             '2147483648\n\na\n'   '' 1 'census: count of data sets does not fit a 32-bit integer\n'
row 'count too small'             '-2147483649\n\na\n'  '' 1 'census: count of data sets does not fit a 32-bit integer\n'
row 'count far too large'         "$(printf '9%.0s' {1..50})\n\na\n" '' 1 'census: count of data sets does not fit a 32-bit integer\n'
row 'smallest count'              '-2147483648\n\na\n'  '' 0
# A UTF-8 byte order mark at the very start is passed over; an export's
# header row after it is still no count, and the message names census-sets.
header_note="; its first line looks like a table's header, which census-sets reads: census-sets -n COLUMN FILE | census"
row 'byte order mark, then the count' '\xef\xbb\xbf1\n\nHeron\n'   'Heron 100.0000\n'                    0
row 'byte order mark, then a header' '\xef\xbb\xbfLocation,Common name\nNorth Pool,Grey Heron\n' '' 1 \
	"census: input does not begin with a count of data sets$header_note\n"
# A header split by a comma, semicolon or tab between two words; not a name
# that ends in one, nor a spreadsheet's sep= line.
row 'a header, semicolons'        'Site;Species;Count\nMarsh;Coot;2\n'   '' 1 "census: input does not begin with a count of data sets$header_note\n"
row 'a header, tabs'              'time\tstatus\n12:00\t200\n'          '' 1 "census: input does not begin with a count of data sets$header_note\n"
row 'a header, pandas index'      ',Site,Species\n0,Marsh,Coot\n'        '' 1 "census: input does not begin with a count of data sets$header_note\n"
row 'a name and a comma'          'Heron,\nLynx\n'                      '' 1 'census: input does not begin with a count of data sets\n'
row 'a sep= line'                 'sep=;\nSite;Species\n'               '' 1 'census: input does not begin with a count of data sets\n'
args=(export.csv)
row 'an operand, and a header'    'Site,Species\nMarsh,Coot\n'           '' 1 \
	"census: input does not begin with a count of data sets$header_note$no_options\n"
args=()
row 'byte order mark after a space' ' \xef\xbb\xbf1\n\nHeron\n'     '' 1 'census: input does not begin with a count of data sets\n'
row 'byte order mark alone'       '\xef\xbb\xbf'                       '' 1 'census: missing count of data sets\n'
# UTF-16 is converted with what the platform has: PowerShell 5 on Windows.
if [ "$line_end" = crlf ]; then
	remedy='in PowerShell with Get-Content FILE | Set-Content -Encoding utf8 NEWFILE'
else
	remedy='with iconv -f UTF-16 -t UTF-8'
fi
utf16="census: input is UTF-16 (it begins with a byte order mark), not a count of data sets: convert it to UTF-8, $remedy\n"
row 'UTF-16, little-endian'       '\xff\xfe1\0\n\0\n\0a\0\n\0' '' 1 "$utf16"
row 'UTF-16, big-endian'          '\xfe\xff\0001\0\n\0\n\0a\0\n' '' 1 "$utf16"
# A Windows shell cannot give a program a directory as its input.
if [ "$line_end" = lf ]; then
	redirected 'input is a directory' '< / >"$work/out"' 1 'census: read error: Is a directory\n'
fi
printf '1\n\na\n' >"$work/in"
redirected 'output is closed'     '< "$work/in" >&-'    1 'census: write error: Bad file descriptor\n'
if [ -e /dev/full ]; then
	printf '1\n\na\n' >"$work/in"
	redirected 'output is full'   '< "$work/in" > /dev/full' 1 'census: write error: No space left on device\n'
fi

# A reader that goes away: nothing on stderr, and the status says so:
# killed by SIGPIPE (141) where there are signals, 1 on Windows.
{ printf '1\n\n'; seq 200000; } >"$work/in"
got=$("$census" <"$work/in" 2>"$work/err" | head -c 10 >/dev/null; echo "${PIPESTATUS[0]}")
: >"$work/out" >"$work/want" >"$work/want_err"
verdict 'a reader that goes away' "$([ "$line_end" = crlf ] && echo 1 || echo 141)" "$got"

# Beyond the table: every name is counted and merged in byte order.
# 2000 names, the odd ones fill the table and the even ones overflow it;
# the even ones come twice, so each share says where it was counted.
generated 'more than 1000 distinct names' \
	"printf '1\n\n'; seq -f 'n%04g' 1 2 1999; seq -f 'n%04g' 2 2 2000; seq -f 'n%04g' 2 2 2000" \
	"for i in \$(seq 1 2000); do if [ \$((i % 2)) = 1 ]; then printf 'n%04d 0.0333\n' \$i; else printf 'n%04d 0.0667\n' \$i; fi; done" 0
generated 'table reused after overflow' \
	"printf '2\n\n'; seq -f 'n%04g' 1 1001; printf '\nb\na\nb\n'" \
	"seq -f 'n%04g 0.0999' 1 1001; printf '\na 33.3333\nb 66.6667\n'" 0
generated 'name of 200 000 bytes' \
	'printf "1\n\n"; head -c 200000 /dev/zero | tr "\0" x; printf "\nshort\n"; head -c 200000 /dev/zero | tr "\0" x' \
	'printf "short 33.3333\n"; head -c 200000 /dev/zero | tr "\0" x; printf " 66.6667\n"' 0

generated 'count far beyond the data' \
	"printf '100000\n\na\n'" "printf 'a 100.0000\n'; yes '' | head -n 99999" 0

# The examples shipped with the program.
# It holds a CR LF site of its own, so it has no twin.
run_census "$examples/survey.txt"
cp "$examples/survey.expected" "$work/want"
: >"$work/want_err"
verdict 'example survey' 0 $?

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
