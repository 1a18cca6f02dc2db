# SPDX-License-Identifier: ISC
# A manual page for this platform from its source: the lines between
# ".\" {unix" or ".\" {windows" and ".\" }" are that platform's alone, the
# rest both's; the other platform's blocks go, and the markers of this
# one's, and @VARIABLES@ are configured. OUTPUT.install is the page to
# install, which names the documents of its own install, whose prefix is
# known only then (cmake --install --prefix, cpack): it keeps
# @CENSUS_DOCS@ for packaging/install_page.cmake to fill in.
function(platform_page source output)
	if(WIN32)
		set(drop unix)
	else()
		set(drop windows)
	endif()
	set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
	file(READ ${source} page)
	# The markers become bytes no page holds, so that a block is one match.
	string(ASCII 1 begin)
	string(ASCII 2 end)
	string(REGEX REPLACE "\n\\.\\\\\" {${drop}\n" "\n${begin}" page "${page}")
	string(REGEX REPLACE "\n\\.\\\\\" {[a-z]+\n" "\n" page "${page}")
	string(REGEX REPLACE "\n\\.\\\\\" }\n" "\n${end}" page "${page}")
	string(REGEX REPLACE "${begin}[^${end}]*${end}" "" page "${page}")
	string(REPLACE "${end}" "" page "${page}")
	if(page MATCHES "${begin}|\n\\.\\\\\" [{}]")
		message(FATAL_ERROR "${source}: a block left open, or one inside another")
	endif()
	file(CONFIGURE OUTPUT ${output} CONTENT "${page}" @ONLY)
	set(CENSUS_DOCS "@CENSUS_DOCS@")
	file(CONFIGURE OUTPUT ${output}.install CONTENT "${page}" @ONLY)
endfunction()
