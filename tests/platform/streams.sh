#!/bin/bash
# SPDX-License-Identifier: ISC
# Standard streams that are not plain files: a file shared with the next
# reader, a pipe held open, a reader that goes away, and (with the fault
# library given) reads, writes and closes that fail or are interrupted.
set -u
census=${1:?usage: streams.sh path/to/census [path/to/fault_inject.so [path/to/census_shared_runtime]]}
faults=${2:+$(realpath "$2")}
# operator new is preloaded only where the C++ runtime is shared.
shared_runtime=${3:-$census}
work=$(mktemp -d)
trap 'rm -rf "$work"; exec 3>&- 2>/dev/null' EXIT
. "$(dirname "$0")/../checks.sh"

# Whether the file $1 holds exactly the text $2 (a printf %b string).
holds() {
	cmp -s "$1" <(printf '%b' "$2")
}

# The rest of a file is left for the next reader.
printf '1\n\nA\nB\n\nREST OF FILE\n' >"$work/in"
{ "$census"; cat; } <"$work/in" >"$work/out" 2>"$work/err"
holds "$work/out" 'A 50.0000\nB 50.0000\nREST OF FILE\n' && [ ! -s "$work/err" ]
check "the rest of a file is left for the next reader" $? "$(head -c 100 "$work/out" | tr '\n' '|')"

# A pipe held open: census answers once its last declared data set has
# ended, without waiting for the end of input. The timeout only guards.
mkfifo "$work/fifo"
exec 3<>"$work/fifo"
printf '1\n\nA\n\n' >&3
timeout 20 "$census" <"$work/fifo" >"$work/out" 2>"$work/err" 3>&-
status=$?
holds "$work/out" 'A 100.0000\n' && [ "$status" = 0 ]
check "answers a pipe that stays open" $? "status $status"

# Each report is written as soon as its data set has ended, before census
# waits for the next one.
printf '2\n\nA\n\n' >&3
"$census" <"$work/fifo" >"$work/out" 2>"$work/err" 3>&- &
pid=$!
for _ in $(seq 200); do
	holds "$work/out" 'A 100.0000\n\n' && break
	sleep 0.1
done
holds "$work/out" 'A 100.0000\n\n'
shown=$?
printf 'B\n' >&3
exec 3>&-
wait "$pid"
status=$?
[ "$shown" = 0 ] && holds "$work/out" 'A 100.0000\n\nB 100.0000\n' && [ "$status" = 0 ]
check "a report shows before census waits for the next data set" $? "status $status"

# A reader that goes away: killed by SIGPIPE, or status 1 when it is
# ignored; quiet either way.
{ printf '1\n\n'; seq 200000; } >"$work/big"
statuses=$("$census" <"$work/big" 2>"$work/err" | head -c 10 >/dev/null; echo "${PIPESTATUS[0]}")
[ "$statuses" = 141 ] && [ ! -s "$work/err" ]
check "a reader that goes away: SIGPIPE" $? "status $statuses"
statuses=$(trap '' PIPE; "$census" <"$work/big" 2>"$work/err" | head -c 10 >/dev/null; echo "${PIPESTATUS[0]}")
[ "$statuses" = 1 ] && [ ! -s "$work/err" ]
check "a reader that goes away, SIGPIPE ignored: status 1, no message" $? "status $statuses, stderr '$(head -c 100 "$work/err")'"

if [ -z "$faults" ]; then
	finish
	exit
fi

# Runs census on input $1 with faults FAULTS and reads of at most $2 bytes,
# then checks stdout $3, stderr $4 and status $5.
faulty() { # name input read-max faults stdout stderr status
	printf '%b' "$2" >"$work/in"
	local program=$census
	[[ $4 == new:* ]] && program=$shared_runtime
	FAULTS=$4 FAULT_READ_MAX=$3 LD_PRELOAD=$faults "$program" <"$work/in" >"$work/out" 2>"$work/err"
	status=$?
	holds "$work/out" "$5" && holds "$work/err" "$6" && [ "$status" = "$7" ]
	check "$1" $? "status $status, stderr '$(head -c 100 "$work/err")'"
}
many=$(printf 'n%s\\n' $(seq 3000))
want=$(printf 'n%s 0.0333\n' $(seq 3000) | LC_ALL=C sort | sed 's/$/\\n/' | tr -d '\n')
# Enough names that the sort's room, 24 bytes a name, is a large allocation.
lots=$(printf 'n%s\\n' $(seq 50000))
#      name                                     input                       read max  faults                                           stdout                        stderr                                      status
faulty 'interrupted reads and writes are retried' "1\n\n$many"             100 'read:1:EINTR read:3:EINTR write:1:EINTR write:2:EINTR' "$want"  '' 0
faulty 'a read error past the last data set is never met' '1\n\nA\n\nB\n'   6 'read:2:EIO'                                   'A 100.0000\n'                ''                                          0
faulty 'a read error within a data set'          '2\n\nA\n\nB\nC\n'         4 'read:3:EIO'                                   'A 100.0000\n\n'              'census: read error: Input/output error\n'  1
faulty 'a read error in the framing'             '2\nx\n\nA\n'              2 'read:2:EIO'                                   ''                            'census: read error: Input/output error\n'  1
faulty 'a write error'                           '1\n\nA\n'                 0 'write:1:EIO'                                  ''                            'census: write error: Input/output error\n' 1
faulty 'a full disk seen when output is closed'  '1\n\nA\n'                 0 'close:1:ENOSPC'                               'A 100.0000\n'                'census: write error: No space left on device\n' 1
faulty 'a broken pipe is quiet'                  '1\n\nA\n'                 0 'write:1:EPIPE'                                ''                            ''                                          1
faulty 'a write that writes nothing fails'       '1\n\nA\n'                 0 'write:1:ZERO'                                 ''                            'census: write error: Input/output error\n' 1
faulty 'out of memory: the complete reports stand' "2\n\nA\nB\n\n$many"      0 'alloc:1:ENOMEM'                               'A 50.0000\nB 50.0000\n\n'    'census: out of memory\n'                   1
faulty 'no room for the sort: out of memory too' "2\n\nA\nB\n\n$lots"     0 'new:1:LENGTH'                                 'A 50.0000\nB 50.0000\n\n'    'census: out of memory\n'                   1

# Out of memory, the rest of a file is left for the next reader too: the
# 1001st name of the second data set needs the overflow's first block.
{ printf '2\n\nA\n\n'; seq 2000; } >"$work/in"
left=$( { FAULTS='alloc:1:ENOMEM' LD_PRELOAD=$faults "$census" >"$work/out" 2>"$work/err"; cat; } <"$work/in")
[ "$left" = "$(seq 1002 2000)" ] && holds "$work/out" 'A 100.0000\n\n' && holds "$work/err" 'census: out of memory\n'
check "out of memory: the rest of a file is left for the next reader" $? "$(head -c 60 <<<"$left" | tr '\n' ' ')"

# Once a write has failed, census reads no more: all but the first read's
# 6 bytes are left of the file.
{ printf '2\n\nA\n\n'; seq 100000; } >"$work/in"
left=$( { FAULTS='write:1:EPIPE' FAULT_READ_MAX=6 LD_PRELOAD=$faults "$census" 2>"$work/err"; echo "status $?" >"$work/status"; wc -c; } <"$work/in")
[ "$left" = $(( $(wc -c <"$work/in") - 6 )) ] && [ "$(cat "$work/status")" = "status 1" ] && [ ! -s "$work/err" ]
check "no more is read once the output has failed" $? "$left bytes left, $(cat "$work/status")"
finish
