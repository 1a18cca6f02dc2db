# SPDX-License-Identifier: ISC
# Linux on arm64, with Debian's cross compiler; tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CENSUS_TRIPLE aarch64-linux-gnu)
set(CENSUS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
