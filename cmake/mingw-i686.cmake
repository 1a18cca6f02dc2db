# SPDX-License-Identifier: ISC
# The Windows console, 32-bit, with MinGW-w64; tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CENSUS_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
