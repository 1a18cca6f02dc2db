#!/bin/bash
# Checks the manual page, the install tree and the Debian package made from
# the build folder given.
set -u
build=${1:?usage: package.sh build-folder}
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"

# Lines about the machine's own manual database say nothing of this page.
lint=$(mandoc -T lint "$source/census.1" 2>&1 | grep -v 'outdated mandoc.db')
[ -z "$lint" ]
check "mandoc -T lint says nothing${lint:+: $lint}" $?
lint=$(groff -ww -z -mandoc "$source/census.1" 2>&1)
[ -z "$lint" ]
check "groff -ww says nothing${lint:+: $lint}" $?

cmake --install "$build" --prefix "$work/tree" >/dev/null
[ -x "$work/tree/bin/census" ] && [ -f "$work/tree/share/man/man1/census.1" ]
check "install tree holds bin/census and share/man/man1/census.1" $?
"$work/tree/bin/census" <"$source/examples/survey.txt" | cmp -s - "$source/examples/survey.expected"
check "installed census prints the example's report" $?

version=$(sed -n 's/^project(census VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
rm -f "$build"/census_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/census_*.deb 2>/dev/null | head -1)
[ -n "$deb" ]
check "cpack -G DEB made a package ($deb)" $?
contents=$(dpkg-deb -c "$deb" 2>/dev/null)
grep -q ' \./usr/bin/census$' <<<"$contents" && grep -q ' \./usr/share/man/man1/census\.1$' <<<"$contents"
check "package holds /usr/bin/census and its manual page" $?
info=$(dpkg-deb -I "$deb" 2>/dev/null)
# The value of a control field in dpkg-deb -I's listing, or nothing.
field() { sed -n "s/^ $1: //p" <<<"$info" | head -1; }
for name in Package Version Maintainer Description Depends Section Architecture; do
	value=$(field "$name")
	[ -n "$value" ]
	check "package field $name: $value" $?
done
[ "$(field Version)" = "$version" ]
check "package version is the project's, $version" $?

finish
