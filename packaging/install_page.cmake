# SPDX-License-Identifier: ISC
# Run as the tree is installed (cmake --install, cpack): the manual pages,
# naming the documents' folder of this install, whatever its prefix, and
# compressed as Debian wants it, with gzip -9n (no name, no time stamp).
if(IS_ABSOLUTE "${CENSUS_DOCDIR}")
	set(docs "${CENSUS_DOCDIR}")
else()
	set(docs "${CMAKE_INSTALL_PREFIX}/${CENSUS_DOCDIR}")
endif()
if(IS_ABSOLUTE "${CENSUS_MAN1DIR}")
	set(man1 "${CENSUS_MAN1DIR}")
else()
	set(man1 "${CMAKE_INSTALL_PREFIX}/${CENSUS_MAN1DIR}")
endif()
# A prefix given as a relative path is taken from the current folder.
get_filename_component(docs "${docs}" ABSOLUTE)
file(MAKE_DIRECTORY "$ENV{DESTDIR}${man1}")
# sed's replacement treats \, & and its delimiter as its own.
string(REGEX REPLACE "([\\\\&|])" "\\\\\\1" replacement "${docs}")
foreach(source IN LISTS CENSUS_PAGES)
	get_filename_component(name "${source}" NAME_WLE)
	set(page "${man1}/${name}.gz")
	message(STATUS "Installing: $ENV{DESTDIR}${page}")
	execute_process(COMMAND sed "s|@CENSUS_DOCS@|${replacement}|g" "${source}"
		COMMAND "${CENSUS_GZIP}" -9n
		OUTPUT_FILE "$ENV{DESTDIR}${page}" RESULTS_VARIABLE statuses)
	if(NOT statuses MATCHES "^0;0$")
		message(FATAL_ERROR "census: the manual page could not be installed at $ENV{DESTDIR}${page} (${statuses})")
	endif()
	file(CHMOD "$ENV{DESTDIR}${page}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
	list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${page}")
endforeach()
