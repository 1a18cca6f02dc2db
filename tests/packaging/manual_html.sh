#!/bin/bash
# SPDX-License-Identifier: ISC
# A Windows manual as a browser shows it: headless Chromium loads
# census.html or census-sets.html with its stylesheet, in a wide window and
# a narrow one, and a page around it reads what the browser made of it
# (headings not links, a readable width, margins, no display cut at its
# box's edge, no program's name split over two lines, the first example
# on the first screen, the header and footer); a screenshot at each width is left beside the page, to be looked
# at.
set -u
html=${1:?usage: manual_html.sh path/to/census.html [version]}
version=${2:-}
html=$(cd "$(dirname "$html")" && pwd)/$(basename "$html")
program=$(basename "$html" .html)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"
# CI installs Chromium (.ci/run), so there its absence fails rather than skips.
browser=$(command -v chromium || command -v chromium-browser) || {
	[ -n "${CI:-}" ] && { echo "FAIL: no chromium, and CI is set"; exit 1; }
	echo "no chromium: skipped"; exit 77
}
run() { # width chromium-argument...
	local width=$1
	shift
	timeout 120 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" \
		--allow-file-access-from-files --window-size="$width,1600" "$@" 2>"$work/errors"
}

for width in 1200 800; do
	cat >"$work/look.html" <<PAGE
<!DOCTYPE html><html><body style="margin:0"><iframe id="m" src="file://$html" style="width:${width}px;height:800px;border:0"></iframe>
<pre id="out">not loaded</pre><script>
document.getElementById("m").onload = function () {
	var d = this.contentDocument, w = this.contentWindow, lines = [];
	function say(k, v) { lines.push(k + "=" + v); }
	var link = d.querySelector("h1.Sh a"), cut = [], wrapped = [];
	say("heading-link-colour-is-text", w.getComputedStyle(link).color === w.getComputedStyle(d.querySelector("h1.Sh")).color);
	say("heading-link-underline", w.getComputedStyle(link).textDecorationLine);
	say("width", Math.round(d.querySelector("div.manual-text").getBoundingClientRect().width));
	say("left", Math.round(d.body.getBoundingClientRect().left));
	d.querySelectorAll("pre").forEach(function (p) {
		var first = p.textContent.split("\n")[0].slice(0, 40), style = w.getComputedStyle(p);
		if (p.scrollWidth > p.clientWidth) cut.push(first);
		var lines = p.textContent.replace(/\n$/, "").split("\n").length;
		var height = p.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
		if (height > lines * parseFloat(style.lineHeight) + 2) wrapped.push(first);
	});
	say("cut", cut.join(" | "));
	say("names-split", Array.from(d.querySelectorAll("code.Nm")).filter(function (n) { return n.getClientRects().length > 1; })
		.map(function (n) { return n.textContent; }).join(" | "));
	say("first-display", Math.round(d.querySelector("pre").getBoundingClientRect().top));
	say("wrapped", wrapped.join(" | "));
	say("head", Array.from(d.querySelectorAll("table.head td")).map(function (c) { return c.textContent.trim(); }).join(" | "));
	say("title", d.title);
	say("foot", d.querySelector("td.foot-os").textContent.trim());
	document.getElementById("out").textContent = "\n" + lines.join("\n") + "\n";
};
</script></body></html>
PAGE
	run "$width" --virtual-time-budget=10000 --dump-dom "file://$work/look.html" >"$work/dom" && ! grep -q 'not loaded' "$work/dom"
	status=$?
	check "$width px: Chromium renders the page" $status "$([ $status = 0 ] || grep -v dbus "$work/errors" | tail -3)"
	got() { sed -n "s/^$1=//p" "$work/dom"; }
	[ "$(got heading-link-colour-is-text)" = true ] && [ "$(got heading-link-underline)" = none ]
	check "$width px: headings are not shown as links" $? "$(got heading-link-underline)"
	w=$(got width) left=$(got left)
	if [ "$width" = 1200 ]; then
		[ "${w:-0}" -ge 500 ] && [ "${w:-0}" -le 900 ]
		check "$width px: its text runs a readable width, not the window's" $? "${w:-?} px"
		[ "${left:-0}" -ge 100 ]
		check "$width px: it has a margin in a wide window" $? "${left:-?} px"
	fi
	[ -z "$(got cut)" ]
	check "$width px: no display runs past its box's edge" $? "$(got cut)"
	[ -z "$(got names-split)" ]
	check "$width px: no program's name breaks across lines, as the synopsis's might" $? "$(got names-split)"
	[ -z "$(got wrapped)" ]
	check "$width px: no display's line wraps, so that each reads as typed" $? "$(got wrapped)"
	top=$(got first-display)
	[ -n "$top" ] && [ "$top" -lt 800 ]
	check "$width px: the first example starts on the first screen, 800 px" $? "${top:-no display} px"
	head=$(got head) title=$(got title) foot=$(got foot)
	[[ $head == "$program.exe | census $version"*" | Windows console" && $title == "$program.exe $version"* &&
		$foot == "census $version"*" for Windows" && "$head$title$foot" != *"(1)"* ]]
	check "$width px: title, header and footer name $program${version:+ $version} and Windows" $? "$title; $head; $foot"
	# The screenshot is of census's PowerShell section, whose commands are
	# the longest, and of census-sets's first screen.
	section=
	[ "$program" = census ] && section=PowerShell
	printf '<!DOCTYPE html><html><body style="margin:0"><iframe src="file://%s%s" style="width:%spx;height:1600px;border:0"></iframe></body></html>' \
		"$html" "${section:+#$section}" "$width" >"$work/shot.html"
	run "$width" --virtual-time-budget=3000 --screenshot="${html%.html}-$width.png" "file://$work/shot.html" >/dev/null
	check "a screenshot of its ${section:-first screen}${section:+ section} is left at ${html%.html}-$width.png" $?
done
finish
