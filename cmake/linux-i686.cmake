# SPDX-License-Identifier: ISC
# Linux on i686, 32-bit, with Debian's cross compiler; tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CENSUS_TRIPLE i686-linux-gnu)
set(CENSUS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
