# SPDX-License-Identifier: ISC
# Shared by the toolchain files: Debian's cross compilers for the triple
# CENSUS_TRIPLE, the target's libraries and headers, the build machine's
# programs.
set(CMAKE_C_COMPILER ${CENSUS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CENSUS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CENSUS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
