// SPDX-License-Identifier: ISC
// The hash of a name, keyed afresh for every run: xxHash's XXH3 with the
// run's seed, so that no list of names made in advance can make them share
// a fingerprint or a chain of slots. It is inlined into each file that
// uses it, and static, so that every instruction set has its own copy.
#ifndef CENSUS_NAME_HASH_H
#define CENSUS_NAME_HASH_H

#include <cstddef>
#include <cstdint>

#define XXH_INLINE_ALL
#include <xxhash.h>

// The hash of size bytes at name under seed; all of XXH3's steps inlined.
[[gnu::flatten]] static inline uint64_t hash_name(const char *name, size_t size, uint64_t seed)
{
	return XXH3_64bits_withSeed(name, size, seed);
}

#endif
