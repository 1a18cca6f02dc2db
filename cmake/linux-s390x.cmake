# SPDX-License-Identifier: ISC
# Linux on s390x, big-endian, with Debian's cross compiler; tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CENSUS_TRIPLE s390x-linux-gnu)
set(CENSUS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
