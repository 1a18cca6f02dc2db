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

// The key used when the system has no randomness to give. The reports are
// the same; only names made to collide under it could slow census down:
// within the table's limits to a comparison with every record a line, as a
// linear scan costs, and past them not beyond a few groups and a logarithm.
constexpr uint64_t FIXED_SEED = 0x6a09e667f3bcc908u;

#endif
