# SPDX-License-Identifier: ISC
# The names' hash is xxHash's XXH3, used from its header alone, so that it
# is inlined (libxxhash-dev on Debian). The header is the same C for every
# machine: a build for another one takes the build machine's, copied into
# the build folder, so that it sees no other header of the build machine.
# XXHASH_INCLUDE_DIR is the folder to include it from.
find_path(XXHASH_INCLUDE_DIR xxhash.h)
if(NOT XXHASH_INCLUDE_DIR AND CMAKE_CROSSCOMPILING)
	find_path(XXHASH_HOST_DIR xxhash.h NO_CMAKE_FIND_ROOT_PATH)
	if(XXHASH_HOST_DIR)
		configure_file(${XXHASH_HOST_DIR}/xxhash.h ${PROJECT_BINARY_DIR}/xxhash/xxhash.h COPYONLY)
		set(XXHASH_INCLUDE_DIR ${PROJECT_BINARY_DIR}/xxhash CACHE PATH "" FORCE)
	endif()
endif()
if(NOT XXHASH_INCLUDE_DIR)
	message(FATAL_ERROR "xxhash.h not found: install it (libxxhash-dev on Debian)")
endif()
