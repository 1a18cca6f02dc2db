#!/bin/bash
# SPDX-License-Identifier: ISC
# Checks the manual page, the install tree and the Debian package made from
# the build folder given: lintian, hardening, and that a second build makes
# the same package bytes.
set -u
build=${1:?usage: package.sh build-folder}
build=$(cd "$build" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"

version=$(sed -n 's/^project(census VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
page=$build/census.1
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# Without a packager's address, BUGS says where to turn and cpack makes no
# Debian package; the checks after run with one, as a packager gives it,
# and the build is left as it was found.
packager='census packaging check <packaging-check@example.org>'
# The build's contact: CENSUS_CONTACT, or DEBFULLNAME and DEBEMAIL as they
# were when it was configured.
contact=$(sed -n 's/^set(CPACK_CENSUS_CONTACT "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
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

# Lines about the machine's own manual database say nothing of these pages,
# nor do those about census's and census-sets's pages, which name each
# other and are installed together; their .Os names census, not the
# system, on purpose.
for manual in "$page" "$build/census-sets.1"; do
	lint=$(mandoc -T lint "$manual" 2>&1 | grep -v -e 'outdated mandoc.db' -e 'referenced manual not found: Xr census\(-sets\)\? 1' \
		-e 'operating system explicitly specified: Os census')
	[ -z "$lint" ]
	check "mandoc -T lint on ${manual##*/} says nothing${lint:+: $lint}" $?
done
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
# The recipes name the install's folders (installed.sh runs them); their
# commands are the source tree's.
commands() { awk '/^```console$/, /^```$/'; }
gzip_9n "$tree/share/doc/census/recipes.md.gz" &&
	gzip -dc "$tree/share/doc/census/recipes.md.gz" | grep -qF "cp -R $tree/share/doc/census/examples ." &&
	cmp -s <(gzip -dc "$tree/share/doc/census/recipes.md.gz" | commands) <(commands <"$source/docs/recipes.md")
check "installed recipes are docs/recipes.md with the install's folders, made with gzip -9n" $?
gzip_9n "$tree/share/doc/census/performance.md.gz" &&
	gzip -dc "$tree/share/doc/census/performance.md.gz" | cmp -s - "$source/docs/performance.md" &&
	cmp -s "$tree/share/doc/census/throughput.png" "$source/docs/throughput.png"
check "installed performance page is docs/performance.md, made with gzip -9n, the picture it shows beside it" $?
diff -r "$source/examples" "$tree/share/doc/census/examples" >/dev/null
check "installed examples are the source tree's" $?
# The page names the documents' folder of its own install, which the
# build's page names as its prefix has it.
built_docs=$(sed -n 's/^\.Pa \(.*share\/doc\/census\) ;$/\1/p' "$page")
gzip_9n "$tree/share/man/man1/census.1.gz" && [ -n "$built_docs" ] &&
	gzip -dc "$tree/share/man/man1/census.1.gz" | sed "s|$tree/share/doc/census|DOCS|g" |
	cmp -s - <(sed "s|$built_docs|DOCS|g" "$page")
check "installed page is the configured one, made with gzip -9n" $?
[ -x "$tree/bin/census-sets" ] && gzip_9n "$tree/share/man/man1/census-sets.1.gz" && [ -n "$built_docs" ] &&
	gzip -dc "$tree/share/man/man1/census-sets.1.gz" | sed "s|$tree/share/doc/census|DOCS|g" |
	cmp -s - <(sed "s|$built_docs|DOCS|g" "$build/census-sets.1")
check "install tree holds bin/census-sets and its configured page, made with gzip -9n" $?
mandoc -T ascii <(gzip -dc "$tree/share/man/man1/census.1.gz") | sed 's/.\x08//g' | tr -s ' \n' '  ' |
	grep -qF "documentation folder, $tree/share/doc/census; \`cp -R $tree/share/doc/census/examples .' makes one."
check "installed page names its documents' folder, $tree/share/doc/census" $?
# Its entries are signed off by the packager, the census authors having
# no address of their own.
gzip_9n "$tree/share/doc/census/changelog.gz" && gzip -dc "$tree/share/doc/census/changelog.gz" |
	cmp -s - <(sed "s/^ -- the census authors <>  / -- $(sed 's/[\/&]/\\&/g' <<<"$contact")  /" "$source/packaging/changelog")
check "installed changelog is the repository's, signed off by CENSUS_CONTACT, made with gzip -9n" $?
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
for file in bin/census share/man/man1/census.1.gz bin/census-sets share/man/man1/census-sets.1.gz share/doc/census/copyright share/doc/census/changelog.gz \
	share/doc/census/recipes.md.gz share/doc/census/performance.md.gz share/doc/census/throughput.png $examples; do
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
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/census.1.gz | gzip -dc |
	mandoc -T ascii | sed 's/.\x08//g' | tr -s ' \n' '  ' |
	grep -qF "documentation folder, /usr/share/doc/census; \`cp -R /usr/share/doc/census/examples .' makes one."
check "packaged page names /usr/share/doc/census" $?
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/census/recipes.md.gz | gzip -dc |
	grep -qFx '    mkdir recipes && cd recipes && cp -R /usr/share/doc/census/examples .'
check "packaged recipes copy /usr/share/doc/census/examples" $?

# lintian's hardening tags are informational; they fail here all the same.
tags=$(lintian -I --pedantic "$deb" 2>&1 | grep -v 'running with root privileges')
bad=$(grep -E '^[EW]: |^[A-Z]: [^ ]+: hardening-' <<<"$tags")
[ -z "$bad" ]
check "lintian -I --pedantic: no error, warning or hardening tag" $? "${tags:-no tags}"

dpkg-deb -x "$deb" "$work/unpacked"
for binary in "$work"/unpacked/usr/bin/census "$work"/unpacked/usr/bin/census-sets; do
	headers=$(readelf -h -l -d -S -W "$binary" 2>&1)
	grep -q 'DYN (Position-Independent Executable' <<<"$headers" && grep -q 'GNU_RELRO' <<<"$headers" &&
		grep -q 'FLAGS_1.*NOW.*PIE' <<<"$headers"
	check "packaged ${binary##*/} is PIE with full RELRO" $?
	! grep -q ' \.comment ' <<<"$headers"
	check "packaged ${binary##*/} has no .comment section" $?
done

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
	-DCENSUS_HARDEN="$(cached CENSUS_HARDEN)" -DXXHASH_INCLUDE_DIR="$(cached XXHASH_INCLUDE_DIR)" \
	-DCENSUS_GZIP="$(cached CENSUS_GZIP)" -DISAL_INCLUDE_DIR="$(cached ISAL_INCLUDE_DIR)" \
	-DISAL_LIBRARY="$(cached ISAL_LIBRARY)" -DZLIB_INCLUDE_DIR="$(cached ZLIB_INCLUDE_DIR)" \
	-DZLIB_LIBRARY="$(cached ZLIB_LIBRARY)" >/dev/null &&
	PATH=$bare cmake --build "$work/again" -j "$(nproc)" --target census census-sets documents >/dev/null
again=$(package "$work/again" -u SOURCE_DATE_EPOCH)
sums=$(sha256sum "$deb" ${again:+"$again"} | cut -c 1-64 | paste -sd ' ')
[ -n "$again" ] && cmp -s "$deb" "$again"
check "a build configured before dpkg-dev was installed makes the same package bytes, dated $epoch" $? "sha256 $sums"

# The README's route to a package after a plain build: DEBFULLNAME and
# DEBEMAIL, set since, are taken by the next configure, and cpack makes a
# package that names them.
route=$work/route
env -u DEBFULLNAME -u DEBEMAIL cmake -S "$source" -B "$route" -DBUILD_TESTING=OFF \
	-DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" -DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER)" \
	-DXXHASH_INCLUDE_DIR="$(cached XXHASH_INCLUDE_DIR)" >/dev/null &&
	env -u DEBFULLNAME -u DEBEMAIL cmake --build "$route" -j "$(nproc)" >/dev/null
routed=$(cd "$source" && export DEBFULLNAME='Ann Packer' DEBEMAIL=ann.packer@example.org &&
	cmake -B "$route" >/dev/null && cmake --build "$route" >/dev/null && package "$route")
[ -n "$routed" ] && [ "$(dpkg-deb -f "$routed" Maintainer)" = 'Ann Packer <ann.packer@example.org>' ] &&
	mandoc -T ascii "$route/census.1" | sed 's/.\x08//g' | sed -n '/^BUGS/,/^[A-Z]/p' | tr -s ' \n' '  ' |
	grep -qF 'Report bugs to ann.packer@example.org'
check "after a plain build, DEBFULLNAME and DEBEMAIL and the README's commands make a package that names them" $? \
	"${routed:-no package}"

# Without dpkg-parsechangelog, nor SOURCE_DATE_EPOCH, cpack makes no package
# and says why.
said=$(package "$work/again" -u SOURCE_DATE_EPOCH PATH="$bare" | tr -s ' \n' '  ')
[ -z "$(ls "$work/again"/census_*.deb 2>/dev/null)" ] && grep -q 'census: .*dpkg-parsechangelog.*install dpkg-dev' <<<"$said"
check "without dpkg-parsechangelog cpack fails and says to install dpkg-dev" $? "$(grep -o 'census: .*carry' <<<"$said")"

finish
