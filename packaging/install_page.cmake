# SPDX-License-Identifier: ISC
# Run as the tree is installed (cmake --install, cpack): the manual pages
# and the recipes, naming the folders of this install, whatever its prefix,
# and compressed as Debian wants them, with gzip -9n (no name, no time
# stamp).
foreach(folder IN ITEMS DOCDIR MAN1DIR BINDIR)
	if(IS_ABSOLUTE "${CENSUS_${folder}}")
		set(${folder} "${CENSUS_${folder}}")
	else()
		set(${folder} "${CMAKE_INSTALL_PREFIX}/${CENSUS_${folder}}")
	endif()
	# A prefix given as a relative path is taken from the current folder.
	get_filename_component(${folder} "${${folder}}" ABSOLUTE)
endforeach()
set(docs "${DOCDIR}")
set(man1 "${MAN1DIR}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${man1}" "$ENV{DESTDIR}${docs}")

# Writes text to file, compressed.
function(write_gzipped text file)
	set(plain "$ENV{DESTDIR}${file}.plain")
	file(WRITE "${plain}" "${text}")
	message(STATUS "Installing: $ENV{DESTDIR}${file}")
	execute_process(COMMAND "${CENSUS_GZIP}" -9n -c "${plain}" OUTPUT_FILE "$ENV{DESTDIR}${file}" RESULT_VARIABLE status)
	file(REMOVE "${plain}")
	if(NOT status EQUAL 0)
		message(FATAL_ERROR "census: ${file} could not be installed at $ENV{DESTDIR}${file} (${status})")
	endif()
	file(CHMOD "$ENV{DESTDIR}${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
	set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "$ENV{DESTDIR}${file}" PARENT_SCOPE)
endfunction()

foreach(source IN LISTS CENSUS_PAGES)
	get_filename_component(name "${source}" NAME_WLE)
	file(READ "${source}" page)
	string(REPLACE "@CENSUS_DOCS@" "${docs}" page "${page}")
	write_gzipped("${page}" "${man1}/${name}.gz")
endforeach()

# The recipes as the source tree has them say where every kind of install
# keeps the examples and how to put a build on the path; an installed copy
# names its own folders alone.
file(READ "${CENSUS_RECIPES}" recipes)
set(said_where "That folder is `/usr/share/doc/census/examples` when census came from the
Debian package, `share/doc/census/examples` under the prefix given to
`cmake --install`, `examples` in the Windows zip and in the source tree.\n")
set(said_copy "cp -R /usr/share/doc/census/examples .\n")
set(said_path "Installed, they are; for a build in the source tree, type
`export PATH=\"$PWD/build:$PATH\"` at the top of the source tree first.\n")
foreach(said IN ITEMS said_where said_copy said_path)
	string(FIND "${recipes}" "${${said}}" at)
	if(at EQUAL -1)
		message(FATAL_ERROR "${CENSUS_RECIPES}: its lines on the examples' folder and the path are not as "
			"packaging/install_page.cmake knows them: ${${said}}")
	endif()
endforeach()
string(REPLACE "${said_where}" "That folder is `${docs}/examples`, beside this page.\n" recipes "${recipes}")
string(REPLACE "${said_copy}" "cp -R ${docs}/examples .\n" recipes "${recipes}")
string(REPLACE "${said_path}" "They are in `${BINDIR}`; where the path lacks that folder, type
`export PATH=\"${BINDIR}:$PATH\"` first.\n" recipes "${recipes}")
write_gzipped("${recipes}" "${docs}/recipes.md.gz")
