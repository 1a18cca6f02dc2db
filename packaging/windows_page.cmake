# SPDX-License-Identifier: ISC
# Run as cmake -DPAGE=census.html -DVERSION=x.y.z -P windows_page.cmake,
# after mandoc: the Windows page's title and header name the program's .exe
# and census's version, where mandoc puts a Unix page's NAME(1) and volume.
file(READ "${PAGE}" html)
get_filename_component(program "${PAGE}" NAME_WLE)
string(TOUPPER "${program}" title)
string(REPLACE "<title>${title}(1)</title>" "<title>${program}.exe ${VERSION}: manual</title>" html "${html}")
string(REPLACE "<td class=\"head-ltitle\">${title}(1)</td>" "<td class=\"head-ltitle\">${program}.exe</td>" html "${html}")
string(REPLACE "<td class=\"head-vol\">General Commands Manual</td>" "<td class=\"head-vol\">census ${VERSION} manual</td>" html "${html}")
string(REPLACE "<td class=\"head-rtitle\">${title}(1)</td>" "<td class=\"head-rtitle\">Windows console</td>" html "${html}")
if(html MATCHES "${title}\\(1\\)|General Commands Manual")
	message(FATAL_ERROR "${PAGE}: mandoc's header is not as this script knows it")
endif()
file(WRITE "${PAGE}" "${html}")
