#!/bin/bash
# SPDX-License-Identifier: ISC
# Checks the manual page, the install tree and the Debian package made from
# the build folder given: lintian, hardening, and that a second build makes
# the same package bytes.
set -u
build=${1:?usage: package.sh build-folder}
build=$(cd "$build" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"

version=$(sed -n 's/^project(census VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
page=$build/census.1
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# Without a packager's address, BUGS says where to turn and cpack makes no
# Debian package; the checks after run with one, as a packager gives it,
# and the build is left as it was found.
packager='census packaging check <packaging-check@example.org>'
contact=$(cached CENSUS_CONTACT)
if [ -z "$contact" ]; then
	mandoc -T ascii "$page" | sed 's/.\x08//g' | sed -n '/^BUGS/,/^[A-Z]/p' | tr -s ' \n' '  ' |
		grep -q 'built without an address for bug reports'
	check "without CENSUS_CONTACT the page's BUGS says it has no address" $?
	rm -f "$build"/census_*.deb
	said=$( (cd "$build" && cpack -G DEB 2>&1) | tr -s ' \n' '  ')
	[ -z "$(ls "$build"/census_*.deb 2>/dev/null)" ] && grep -q 'census: a Debian package needs a Maintainer.*CENSUS_CONTACT' <<<"$said"
	check "without CENSUS_CONTACT cpack -G DEB makes no package and says to set it" $? "$(grep -o 'census: .*cpack again' <<<"$said")"
	trap 'cmake -U CENSUS_CONTACT "$build" >/dev/null; cmake --build "$build" --target documents >/dev/null; rm -rf "$work"' EXIT
	cmake -DCENSUS_CONTACT="$packager" "$build" >/dev/null && cmake --build "$build" --target documents >/dev/null
	contact=$packager
fi
address=$(sed 's/.*<\(.*\)>.*/\1/' <<<"$contact")
mandoc -T ascii "$page" | sed 's/.\x08//g' | sed -n '/^BUGS/,/^[A-Z]/p' | tr -s ' \n' '  ' | grep -qF "Report bugs to $address"
check "the page's BUGS gives the address of CENSUS_CONTACT, $address" $?

# Lines about the machine's own manual database say nothing of this page;
# its .Os names census, not the system, on purpose.
lint=$(mandoc -T lint "$page" 2>&1 | grep -v -e 'outdated mandoc.db' -e 'operating system explicitly specified: Os census')
[ -z "$lint" ]
check "mandoc -T lint says nothing${lint:+: $lint}" $?
lint=$(groff -ww -z -mandoc "$page" 2>&1)
[ -z "$lint" ]
check "groff -ww says nothing${lint:+: $lint}" $?
# The header and footer name census and its version, where an empty .Os
# has groff name BSD; HISTORY names the version.
rendered=$(groff -mandoc -T ascii "$page" 2>/dev/null | sed 's/.\x08//g' | grep .)
head -1 <<<"$rendered" | grep -q "census $version General Commands Manual" &&
	tail -1 <<<"$rendered" | grep -q "^census $version .* census $version\$" && ! grep -q BSD <<<"$rendered" &&
	mandoc -T ascii "$page" | sed 's/.\x08//g' | sed -n '/^HISTORY/,/^[A-Z]/p' | grep -q "census $version\."
check "the page's header and footer name census $version, not BSD, and so does its HISTORY" $? \
	"$(head -1 <<<"$rendered"); $(tail -1 <<<"$rendered")"

# gzip -9n: no name, no time stamp, best compression (XFL 2), Unix.
gzip_9n() { [ "$(od -An -tx1 -N10 "$1" | tr -d ' ')" = 1f8b0800000000000203 ]; }

cmake --install "$build" --prefix "$work/tree" >/dev/null
tree=$work/tree
[ -x "$tree/bin/census" ] && [ -f "$tree/share/man/man1/census.1.gz" ] &&
	[ -f "$tree/share/doc/census/copyright" ] && [ -f "$tree/share/doc/census/changelog.gz" ]
check "install tree holds bin/census, share/man/man1/census.1.gz, share/doc/census/copyright and changelog.gz" $?
gzip_9n "$tree/share/doc/census/recipes.md.gz" &&
	gzip -dc "$tree/share/doc/census/recipes.md.gz" | cmp -s - "$source/docs/recipes.md"
check "installed recipes are docs/recipes.md, made with gzip -9n" $?
diff -r "$source/examples" "$tree/share/doc/census/examples" >/dev/null
check "installed examples are the source tree's" $?
gzip_9n "$tree/share/man/man1/census.1.gz" && gzip -dc "$tree/share/man/man1/census.1.gz" | cmp -s - "$page"
check "installed page is the configured one, made with gzip -9n" $?
gzip_9n "$tree/share/doc/census/changelog.gz" &&
	gzip -dc "$tree/share/doc/census/changelog.gz" | cmp -s - "$source/packaging/changelog"
check "installed changelog is the repository's, made with gzip -9n" $?
"$tree/bin/census" <"$source/examples/survey.txt" | cmp -s - "$source/examples/survey.expected"
check "installed census prints the example's report" $?

logged=$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)
[ "$logged" = "$version" ]
check "changelog's latest entry is the project's version ($logged)" $?
epoch=$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Timestamp)

# Packages the build folder given, cpack run under env with the arguments
# after it; prints the package's path, and cpack's messages when it fails.
package() { # folder env-argument...
	local folder=$1
	shift
	rm -f "$folder"/census_*.deb
	(cd "$folder" && env "$@" cpack -G DEB >"$work/cpack.log" 2>&1) || cat "$work/cpack.log"
	ls "$folder"/census_*.deb 2>/dev/null | head -1
}
deb=$(package "$build" SOURCE_DATE_EPOCH="$epoch")
[ -n "$deb" ]
check "cpack -G DEB made a package ($deb)" $?
contents=$(dpkg-deb -c "$deb" 2>/dev/null)
examples=$(cd "$source/examples" && ls | sed 's|^|share/doc/census/examples/|')
for file in bin/census share/man/man1/census.1.gz share/doc/census/copyright share/doc/census/changelog.gz \
	share/doc/census/recipes.md.gz $examples; do
	grep -q " \./usr/$file\$" <<<"$contents"
	check "package holds /usr/$file" $?
done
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
[ "$(field Maintainer)" = "$contact" ]
check "package Maintainer is CENSUS_CONTACT" $? "$(field Maintainer)"

# lintian's hardening tags are informational; they fail here all the same.
tags=$(lintian -I --pedantic "$deb" 2>&1 | grep -v 'running with root privileges')
bad=$(grep -E '^[EW]: |^[A-Z]: [^ ]+: hardening-' <<<"$tags")
[ -z "$bad" ]
check "lintian -I --pedantic: no error, warning or hardening tag" $? "${tags:-no tags}"

dpkg-deb -x "$deb" "$work/unpacked"
binary=$work/unpacked/usr/bin/census
headers=$(readelf -h -l -d -S -W "$binary" 2>&1)
grep -q 'DYN (Position-Independent Executable' <<<"$headers" && grep -q 'GNU_RELRO' <<<"$headers" &&
	grep -q 'FLAGS_1.*NOW.*PIE' <<<"$headers"
check "packaged binary is PIE with full RELRO" $?
! grep -q ' \.comment ' <<<"$headers"
check "packaged binary has no .comment section" $?

# The commands on the path, but for dpkg-parsechangelog: the machine before
# dpkg-dev was installed, as a configure step sees it when told to search
# the path alone.
bare=$work/without-dpkg-parsechangelog
mkdir "$bare"
IFS=: read -ra folders <<<"$PATH"
for folder in "${folders[@]}"; do
	for tool in "$folder"/*; do
		name=${tool##*/}
		if [ -x "$tool" ] && [ "$name" != dpkg-parsechangelog ] && [ ! -e "$bare/$name" ]; then
			ln -s "$tool" "$bare/$name"
		fi
	done
done

# A second build in another folder, with the first one's compiler and type,
# configured and built before dpkg-dev is there and packaged once it is,
# without SOURCE_DATE_EPOCH: the date still comes from the changelog.
PATH=$bare cmake -S "$source" -B "$work/again" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
	-DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" -DCENSUS_CONTACT="$contact" \
	-DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER)" -DCMAKE_CXX_FLAGS="$(cached CMAKE_CXX_FLAGS)" \
	-DCENSUS_HARDEN="$(cached CENSUS_HARDEN)" -DXXHASH_INCLUDE_DIR="$(cached XXHASH_INCLUDE_DIR)" >/dev/null &&
	PATH=$bare cmake --build "$work/again" -j "$(nproc)" --target census documents >/dev/null
again=$(package "$work/again" -u SOURCE_DATE_EPOCH)
sums=$(sha256sum "$deb" ${again:+"$again"} | cut -c 1-64 | paste -sd ' ')
[ -n "$again" ] && cmp -s "$deb" "$again"
check "a build configured before dpkg-dev was installed makes the same package bytes, dated $epoch" $? "sha256 $sums"

# Without dpkg-parsechangelog, nor SOURCE_DATE_EPOCH, cpack makes no package
# and says why.
said=$(package "$work/again" -u SOURCE_DATE_EPOCH PATH="$bare" | tr -s ' \n' '  ')
[ -z "$(ls "$work/again"/census_*.deb 2>/dev/null)" ] && grep -q 'census: .*dpkg-parsechangelog.*install dpkg-dev' <<<"$said"
check "without dpkg-parsechangelog cpack fails and says to install dpkg-dev" $? "$(grep -o 'census: .*carry' <<<"$said")"

finish
