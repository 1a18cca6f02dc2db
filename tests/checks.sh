# SPDX-License-Identifier: ISC
# Shared by the check scripts: record outcomes and close with a tally line.
passed=0 failed=0

# Records one check's outcome.
check() { # name condition-status [details]
	if [ "$2" = 0 ]; then
		passed=$((passed + 1))
		echo "ok: $1${3:+ ($3)}"
	else
		failed=$((failed + 1))
		echo "FAIL: $1${3:+ ($3)}"
	fi
}

# Prints the tally and fails when any check did.
finish() {
	echo "$passed passed, $failed failed"
	[ "$failed" = 0 ]
}
