# SPDX-License-Identifier: ISC
# census's input from a log: a data set a day of the values of one
# key=value field, named with -v field=KEY, and the days, one a line, to
# days.txt. Usage: awk -v field=status -f by_day.awk app.log > status.txt
#
# A line's day is the date of its time stamp, its first ten characters;
# the log must be in time order. A value may be quoted. Lines without the
# field are no part of any data set. An empty value is counted as
# "(empty)": as an empty line it would end its day's data set there.
BEGIN { key = " " field "=" }
match($0, key "(\"[^\"]*\"|[^ ]*)") {
	value = substr($0, RSTART + length(key), RLENGTH - length(key))
	if (value ~ /^"/)
		value = substr(value, 2, length(value) - 2)
	if (value == "")
		value = "(empty)"
	day = substr($1, 1, 10)
	if (day != last) {
		if (last != "")
			print ""
		print day > "days.txt"
		last = day
	}
	print value
}
