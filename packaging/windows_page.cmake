# SPDX-License-Identifier: ISC
# Run as cmake -DPAGE=census.html -DVERSION=x.y.z -P windows_page.cmake,
# after mandoc: the Windows page's title and header name census.exe and
# its version, where mandoc puts a Unix page's CENSUS(1) and volume.
file(READ "${PAGE}" html)
set(title "census.exe ${VERSION}")
string(REPLACE "<title>CENSUS(1)</title>" "<title>${title}: manual</title>" html "${html}")
string(REPLACE "<td class=\"head-ltitle\">CENSUS(1)</td>" "<td class=\"head-ltitle\">census.exe</td>" html "${html}")
string(REPLACE "<td class=\"head-vol\">General Commands Manual</td>" "<td class=\"head-vol\">census ${VERSION} manual</td>" html "${html}")
string(REPLACE "<td class=\"head-rtitle\">CENSUS(1)</td>" "<td class=\"head-rtitle\">Windows console</td>" html "${html}")
if(html MATCHES "CENSUS\\(1\\)|General Commands Manual")
	message(FATAL_ERROR "${PAGE}: mandoc's header is not as this script knows it")
endif()
file(WRITE "${PAGE}" "${html}")
