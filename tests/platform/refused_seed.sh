#!/bin/bash
# SPDX-License-Identifier: ISC
# With the system's randomness refused, the names' hash seed still differs
# from run to run, so that no list can be made in advance for it.
set -u
refused_seed=${1:?usage: refused_seed.sh path/to/refused_seed}
. "$(dirname "$0")/../checks.sh"

seeds=()
for _ in 1 2 3; do
	seed=$("$refused_seed")
	status=$?
	seed=${seed%$'\r'} # as Windows ends a line
	[ "$status" = 0 ] && [ -n "$seed" ]
	check "a seed drawn with getrandom or rand_s refused" $? "$seed"
	seeds+=("$seed")
done
distinct=$(printf '%s\n' "${seeds[@]}" | sort -u | wc -l)
[ "$distinct" = 3 ]
check "three runs, three seeds" $? "${seeds[*]}"
finish
