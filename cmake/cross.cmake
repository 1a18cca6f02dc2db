# SPDX-License-Identifier: ISC
# Shared by the toolchain files: Debian's cross compilers for the triple
# CENSUS_TRIPLE, the target's libraries and headers, the build machine's
# programs, and what runs the target's programs for the tests.
if(CMAKE_SYSTEM_NAME STREQUAL Windows)
	# GoogleTest needs std::mutex, which MinGW has in its posix thread
	# model; wine quiet, so that only census writes to standard error, and
	# reading the command line's bytes as UTF-8, as the tests write them:
	# wine takes the Unix locale's, ASCII where none is set.
	set(CMAKE_C_COMPILER ${CENSUS_TRIPLE}-gcc-posix)
	set(CMAKE_CXX_COMPILER ${CENSUS_TRIPLE}-g++-posix)
	set(CMAKE_RC_COMPILER ${CENSUS_TRIPLE}-windres)
	set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all LC_ALL=C.UTF-8 wine)
else()
	set(CMAKE_C_COMPILER ${CENSUS_TRIPLE}-gcc)
	set(CMAKE_CXX_COMPILER ${CENSUS_TRIPLE}-g++)
	set(CMAKE_CROSSCOMPILING_EMULATOR ${CENSUS_QEMU} -L /usr/${CENSUS_TRIPLE})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${CENSUS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
