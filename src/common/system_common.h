// SPDX-License-Identifier: ISC
// What the platform files of system.h share.
#ifndef CENSUS_SYSTEM_COMMON_H
#define CENSUS_SYSTEM_COMMON_H

#include <climits>
#include <cstddef>
#include <cstdint>

// The bytes one read or write takes at most: the runtime's calls take an
// int count on Windows and a size_t elsewhere.
constexpr size_t MAX_TRANSFER = INT_MAX;

// A seed for when the system has no randomness to give (an old kernel, a
// seccomp filter), hashed from what differs from run to run and is hard
// to guess from outside, so that no list made in advance fits it. The
// reports do not depend on it.
uint64_t process_seed();

#endif
