#!/bin/bash
# SPDX-License-Identifier: ISC
# The manual's examples and the recipes as an installed copy has them:
# cmake --install into a folder, then every command of the installed
# manual and recipes, run on the installed examples with the installed
# census, and the recipes' programs on awkward exports; the folders the
# installed documents name, their date and signature; and the README's
# install for yourself alone, in a login whose paths lack its folders.
set -u
build=${1:?usage: installed.sh build-folder}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/../checks.sh"

cmake --install "$build" --prefix "$work/tree" >"$work/install.log" 2>&1
check "cmake --install" $? "$(tail -3 "$work/install.log")"
docs=$work/tree/share/doc/census
gzip -dc "$work/tree/share/man/man1/census.1.gz" >"$work/census.1" &&
	gzip -dc "$docs/recipes.md.gz" >"$work/recipes.md"
check "the installed manual and recipes unpack" $?
for page in "$work/census.1" "$work/recipes.md"; do
	bash "$here/../e2e/examples.sh" "$work/tree/bin/census" "$page" "$docs/examples" >"$work/log" 2>&1
	check "every command of the installed ${page##*/} prints what it shows" $? "$(grep -v '^ok' "$work/log")"
done
bash "$here/../e2e/recipes.sh" "$work/tree/bin/census" "$docs/examples" >"$work/log" 2>&1
check "the installed recipes' programs hold on awkward exports" $? "$(grep -v '^ok' "$work/log")"

# The installed recipes name this install's folders: their copy of the
# examples and their path, as typed, give the installed examples and
# programs.
copy_line=$(grep -m1 '^    mkdir recipes && cd recipes && cp -R ' "$work/recipes.md" | sed 's/^    //')
path_line=$(grep -m1 -o '`export PATH=[^`]*`' "$work/recipes.md" | tr -d '`')
mkdir "$work/reader"
found=$(cd "$work/reader" && eval "$copy_line" 2>&1 && diff -r "$docs/examples" examples && eval "$path_line" &&
	command -v census-sets)
[ "$found" = "$work/tree/bin/census-sets" ] && ! grep -q '/usr/share/doc' "$work/recipes.md"
check "the installed recipes' copy of the examples and their path name this install's folders" $? \
	"${copy_line:-no copy}; ${path_line:-no path}; ${found:-nothing found}"

# One date, the changelog's latest entry's, on both installed pages; the
# installed changelog is signed by a name and an address, or by a name
# alone, never with an empty address.
trailer=$(grep -m1 '^ -- ' "$source/packaging/changelog")
date=$(LC_ALL=C date -u -d "${trailer##*>  }" '+%B %-d, %Y')
for page in census census-sets; do
	dated=$(gzip -dc "$work/tree/share/man/man1/$page.1.gz" | sed -n 's/^\.Dd //p')
	[ -n "$date" ] && [ "$dated" = "$date" ]
	check "the installed $page.1 is dated $date, as the changelog's latest entry" $? "${dated:-no date}"
done
signed=$(gzip -dc "$docs/changelog.gz" | grep -m1 '^ -- ')
[[ $signed =~ ^\ --\ [^\<\>]+(\ \<[^\<\>]+\>)?\ \ [A-Z][a-z]{2},\  ]]
check "the installed changelog is signed without an empty address" $? "$signed"

# The README's install for yourself alone, then its line for the paths, in
# a login without them, and one whose MANPATH is set: census and its page
# are found.
install_line=$(grep -m1 -x '    cmake --install build --prefix ~/.local' "$source/README.md" | sed 's/^    //')
paths_line=$(grep -m1 '^    export PATH=.*MANPATH=' "$source/README.md" | sed 's/^    //')
ln -s "$build" "$work/build"
mkdir "$work/home"
for manpath in "" /usr/share/man; do
	found=$([ -n "$install_line" ] && [ -n "$paths_line" ] && cd "$work" && env -i HOME="$work/home" PATH="$PATH" ${manpath:+MANPATH=$manpath} bash -c \
		"$install_line >/dev/null && $paths_line && command -v census && if command -v man >/dev/null; then man -w census; fi")
	want=$work/home/.local/bin/census
	if command -v man >/dev/null; then
		want+=$'\n'$work/home/.local/share/man/man1/census.1.gz
	elif [ -n "${CI:-}" ]; then
		want="man, which CI installs"
	fi
	[ -n "$install_line" ] && [ -n "$paths_line" ] && [ "$found" = "$want" ]
	check "the README's install into ~/.local and its paths line find census${manpath:+ with MANPATH=$manpath}" $? \
		"${install_line:-no install line}; ${paths_line:-no paths line}; found ${found:-nothing}"
done
finish
