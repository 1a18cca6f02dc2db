#!/bin/bash
# SPDX-License-Identifier: ISC
# The manual's examples and the recipes as an installed copy has them:
# cmake --install into a folder, then every command of the installed
# manual and recipes, run on the installed examples with the installed
# census, and the recipes' programs on awkward exports.
set -u
build=${1:?usage: installed.sh build-folder}
here=$(cd "$(dirname "$0")" && pwd)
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
finish
