#!/bin/bash
# SPDX-License-Identifier: ISC
# The kernels' rule, checked where a debug build would break it: each
# instruction set's file, built at -O0, defines no symbol that another file
# could take but its row, NAME_set. An inline function with external
# linkage would be a weak copy built with the set's instructions, which the
# linker may keep for every caller.
#   isa_symbols.sh NM SET=OBJECT...
set -u
. "$(dirname "$0")/../checks.sh"
nm=$1
shift
if [ -z "$nm" ] || ! command -v "$nm" >/dev/null 2>&1; then
	echo "no nm for this toolchain: skipped"
	exit 77
fi
for pair in "$@"; do
	set=${pair%%=*}
	object=${pair#*=}
	# Defined external symbols, one a line, but for what the compiler and
	# AddressSanitizer make in every file, whatever its flags: pointers to
	# the runtime's exception personality, to data elsewhere on 64-bit
	# Windows (.refptr), marks of the globals, and 32-bit x86's thunks that
	# read the program counter (a move and a return). A 32-bit Windows
	# object names symbols with a leading underscore.
	defined=$("$nm" -g -P --defined-only "$object" |
		awk '$1 !~ /^(DW\.ref\.|\.refptr\.|__odr_asan\.|__x86\.get_pc_thunk\.)/ { print $1 }' |
		sed 's/^_\('"$set"'_set\)$/\1/')
	check "$set: defines only its row" "$([ "$defined" = "${set}_set" ]; echo $?)" \
		"$(echo "$defined" | paste -sd ' ')"
done
finish
