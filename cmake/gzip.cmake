# SPDX-License-Identifier: ISC
# census-sets reads gzip through ISA-L's igzip (libisal-dev), the fastest
# of the libraries Debian has (bench/notes.md), where Debian builds it;
# else through zlib, as for Windows (libz-mingw-w64-dev), linked in there
# as the rest of census-sets.exe is. A build with neither refuses gzip
# with the command that reads it. CENSUS_GZIP chooses one: isal, zlib or
# none; empty, the first found.
set(CENSUS_GZIP "" CACHE STRING "census-sets's gzip library: isal, zlib or none (empty: the first found)")
set(gzip_choice "${CENSUS_GZIP}")
if(gzip_choice STREQUAL "" OR gzip_choice STREQUAL "isal")
	find_path(ISAL_INCLUDE_DIR isa-l/igzip_lib.h)
	find_library(ISAL_LIBRARY isal)
	if(ISAL_INCLUDE_DIR AND ISAL_LIBRARY)
		set(gzip_choice isal)
	elseif(gzip_choice STREQUAL "isal")
		message(FATAL_ERROR "CENSUS_GZIP=isal, but ISA-L is not found: install libisal-dev")
	endif()
endif()
if(gzip_choice STREQUAL "" OR gzip_choice STREQUAL "zlib")
	find_path(ZLIB_INCLUDE_DIR zlib.h)
	# The archive on Windows, where census-sets.exe needs no DLL.
	if(WIN32)
		find_library(ZLIB_LIBRARY NAMES libz.a z)
	else()
		find_library(ZLIB_LIBRARY z)
	endif()
	if(ZLIB_INCLUDE_DIR AND ZLIB_LIBRARY)
		set(gzip_choice zlib)
	elseif(gzip_choice STREQUAL "zlib")
		message(FATAL_ERROR "CENSUS_GZIP=zlib, but zlib is not found: install zlib1g-dev")
	endif()
endif()
if(gzip_choice STREQUAL "")
	set(gzip_choice none)
	message(WARNING "census-sets: neither ISA-L (libisal-dev) nor zlib (zlib1g-dev) found: "
		"this build refuses gzip input, naming gzip -dc for it")
endif()
# census_gzip: the library, linked into census-sets, and the file that
# calls it.
add_library(census_gzip INTERFACE)
if(gzip_choice STREQUAL "isal")
	target_include_directories(census_gzip INTERFACE ${ISAL_INCLUDE_DIR})
	target_link_libraries(census_gzip INTERFACE ${ISAL_LIBRARY})
	set(CENSUS_GZIP_SOURCE gzip_isal.cpp)
elseif(gzip_choice STREQUAL "zlib")
	target_include_directories(census_gzip INTERFACE ${ZLIB_INCLUDE_DIR})
	target_link_libraries(census_gzip INTERFACE ${ZLIB_LIBRARY})
	set(CENSUS_GZIP_SOURCE gzip_zlib.cpp)
else()
	set(CENSUS_GZIP_SOURCE gzip_none.cpp)
endif()
message(STATUS "census-sets reads gzip through: ${gzip_choice}")
