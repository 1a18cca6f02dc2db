#!/bin/bash
# SPDX-License-Identifier: ISC
# The Windows manual as a browser shows it: headless Chromium loads
# census.html with its stylesheet, and a page around it reads what the
# browser made of it (headings not links, a readable width, margins, the
# footer); a screenshot is left beside the page, to be looked at.
set -u
html=${1:?usage: manual_html.sh path/to/census.html}
html=$(cd "$(dirname "$html")" && pwd)/$(basename "$html")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"
# CI installs Chromium (.ci/run), so there its absence fails rather than skips.
browser=$(command -v chromium || command -v chromium-browser) || {
	[ -n "${CI:-}" ] && { echo "FAIL: no chromium, and CI is set"; exit 1; }
	echo "no chromium: skipped"; exit 77
}
run() { timeout 120 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" \
	--allow-file-access-from-files --window-size=1200,1600 "$@" 2>"$work/errors"; }

cat >"$work/look.html" <<PAGE
<!DOCTYPE html><html><body><iframe id="m" src="file://$html" style="width:1200px;height:800px"></iframe>
<pre id="out">not loaded</pre><script>
document.getElementById("m").onload = function () {
	var d = this.contentDocument, w = this.contentWindow, lines = [];
	function say(k, v) { lines.push(k + "=" + v); }
	var body = w.getComputedStyle(d.body), link = d.querySelector("h1.Sh a");
	say("heading-link-colour-is-text", w.getComputedStyle(link).color === w.getComputedStyle(d.querySelector("h1.Sh")).color);
	say("heading-link-underline", w.getComputedStyle(link).textDecorationLine);
	say("width", Math.round(d.querySelector("div.manual-text").getBoundingClientRect().width));
	say("left", Math.round(d.body.getBoundingClientRect().left));
	say("foot", d.querySelector("td.foot-os").textContent.trim());
	document.getElementById("out").textContent = "\n" + lines.join("\n") + "\n";
};
</script></body></html>
PAGE
run --virtual-time-budget=10000 --dump-dom "file://$work/look.html" >"$work/dom" && ! grep -q 'not loaded' "$work/dom"
status=$?
check "Chromium renders the page" $status "$([ $status = 0 ] || grep -v dbus "$work/errors" | tail -3)"
got() { sed -n "s/^$1=//p" "$work/dom"; }
[ "$(got heading-link-colour-is-text)" = true ] && [ "$(got heading-link-underline)" = none ]
check "headings are not shown as links" $? "$(got heading-link-underline)"
width=$(got width) left=$(got left)
[ "${width:-0}" -ge 500 ] && [ "${width:-0}" -le 900 ]
check "its text runs a readable width, not the window's" $? "${width:-?} px of 1200"
[ "${left:-0}" -ge 100 ]
check "it has a margin in a wide window" $? "${left:-?} px"
[ "$(got foot)" = Windows ]
check "its footer names Windows" $? "$(got foot)"
run --screenshot="${html%.html}.png" "file://$html" >/dev/null
check "a screenshot is left at ${html%.html}.png" $?
finish
