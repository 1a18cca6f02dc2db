#!/bin/bash
# SPDX-License-Identifier: ISC
# With the system's randomness refused, the names' key still differs from
# run to run, so that no list can be made in advance for it.
set -u
refused_seed=${1:?usage: refused_seed.sh path/to/refused_seed}
. "$(dirname "$0")/../checks.sh"

keys=()
for _ in 1 2 3; do
	key=$("$refused_seed")
	status=$?
	key=${key%$'\r'} # as Windows ends a line
	[ "$status" = 0 ] && [ -n "$key" ]
	check "a key drawn with getrandom or rand_s refused" $? "$key"
	keys+=("$key")
done
distinct=$(printf '%s\n' "${keys[@]}" | sort -u | wc -l)
[ "$distinct" = 3 ]
check "three runs, three keys" $? "${keys[*]}"
finish
