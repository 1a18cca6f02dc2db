#!/bin/bash
# SPDX-License-Identifier: ISC
# Builds census at a git revision with loops and functions aligned to 64
# bytes, so that two builds timed side by side differ by their code and not
# by where the compiler's layout put their hot loops.
#   bench/build_pinned.sh REV DIR [--tests]
# REV is any revision, or . for the working tree as it is (uncommitted
# changes too). DIR gets the build: DIR/census, DIR/tests/census_with with
# --tests, and DIR/revision.txt naming what was built. For before and after
# from one run:
#   python3 bench/run.py --against-rev REV
# which calls this for REV and for the working tree.
set -euo pipefail
usage() { echo "usage: $0 REV DIR [--tests]" >&2; exit 2; }
[ $# -ge 2 ] && [ $# -le 3 ] || usage
rev=$1
out=$2
tests=OFF
if [ $# = 3 ]; then
	[ "$3" = --tests ] || usage
	tests=ON
fi
root=$(cd "$(dirname "$0")/.." && pwd)
flags='-falign-loops=64 -falign-functions=64'
jobs=$(nproc)

if [ "$rev" = . ]; then
	source=$root
	# Named for the last commit that changed the code, which the bench's
	# own commits do not.
	changed=$(git -C "$root" status --porcelain -- src CMakeLists.txt)
	revision="$(git -C "$root" log -1 --format=%h -- src CMakeLists.txt)${changed:+ with changes to src/ or CMakeLists.txt}"
else
	sha=$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}") || { echo "$0: no revision $rev" >&2; exit 1; }
	revision=$(git -C "$root" rev-parse --short "$sha")
	# A commit's build, once made, stays what it was.
	if [ $tests = OFF ] && [ -x "$out/census" ] && [ "$(cat "$out/revision.txt" 2>/dev/null)" = "$revision" ] &&
		grep -qF -- "CMAKE_CXX_FLAGS:STRING=$flags" "$out/CMakeCache.txt"; then
		echo "$out/census"
		exit 0
	fi
	# The revision's files only, from git archive: nothing is registered
	# in the repository (as a worktree would be), and nothing is left
	# behind if the build fails.
	source=$(mktemp -d)
	trap 'rm -rf "$source"' EXIT
	git -C "$root" archive "$sha" | tar -x -C "$source"
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
# A folder built from another tree is configured anew.
if [ -f "$out/CMakeCache.txt" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$source" "$out/CMakeCache.txt"; then
	rm -rf "$out/CMakeCache.txt" "$out/CMakeFiles"
fi
cmake -S "$source" -B "$out" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=$tests -DCMAKE_CXX_FLAGS="$flags" >/dev/null
targets=(census)
[ $tests = ON ] && targets+=(census_with)
cmake --build "$out" -j "$jobs" --target "${targets[@]}" >/dev/null
echo "$revision" >"$out/revision.txt"
echo "$out/census"
