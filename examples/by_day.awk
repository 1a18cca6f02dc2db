# SPDX-License-Identifier: ISC
# A log made a table for census-sets: a row for each line that holds one
# field, named with -v field=NAME, with the line's day and the field's
# value, split by a tab, under a header of "day" and the field's name.
# Usage: awk -v field=status -f by_day.awk app.log |
#            census-sets -n status -g day -l days.txt | census
#
# A log is either lines of key=value fields after a time stamp, a value
# quoted when it holds spaces, or tab-separated, its first line naming its
# columns and its time stamps first. A line's day is the first ten
# characters of its time stamp. An empty value is written "(empty)", so
# that census-sets counts it rather than skip its row. Lines without the
# field are left out, and a log in which no line holds it is an error.
function put(day, value) {
	if (value == "")
		value = "(empty)"
	gsub(/\t/, " ", value)
	if (!found++)
		print "day\t" field
	print day "\t" value
}
BEGIN {
	if (field == "") {
		print "by_day.awk: name the field, with -v field=NAME" > "/dev/stderr"
		failed = 1
		exit 1
	}
	key = " " field "="
}
{ sub(/\r$/, "") }
FNR == 1 && index($0, "\t") {
	n = split($0, names, "\t")
	for (k = 1; k <= n; k++)
		if (names[k] == field)
			column = k
	if (column) {
		tabs = 1
		next
	}
}
tabs {
	if (split($0, cells, "\t") >= column)
		put(substr(cells[1], 1, 10), cells[column])
	next
}
match($0, key "(\"[^\"]*\"|[^ ]*)") {
	value = substr($0, RSTART + length(key), RLENGTH - length(key))
	if (value ~ /^"/)
		value = substr(value, 2, length(value) - 2)
	put(substr($1, 1, 10), value)
}
END {
	if (failed)
		exit 1
	if (!found) {
		print "by_day.awk: no line of the log holds the field " field > "/dev/stderr"
		exit 1
	}
}
