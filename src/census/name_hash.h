// SPDX-License-Identifier: ISC
// The hash of a name, under a secret made afresh for every run, so that no
// list of names made in advance can make them share a slot: xxHash's XXH3
// with the run's seed, and for the instruction sets that have AES a few
// rounds of it under round keys made from the same seed (isa/avx2.cpp). It
// is inlined into each file that uses it, and static, so that every
// instruction set has its own copy.
#ifndef CENSUS_NAME_HASH_H
#define CENSUS_NAME_HASH_H

#include <cstddef>
#include <cstdint>

#include "common/xxh3.h"

// The run's secret for the names' hash: its seed, and the four round keys
// of the AES hash made from it.
struct HashSecret {
	uint64_t seed;
	alignas(16) unsigned char round[4][16];
};

// The secret made from seed: the round keys are splitmix64's numbers from
// it.
static inline HashSecret hash_secret(uint64_t seed)
{
	HashSecret secret{seed, {}};
	uint64_t state = seed;
	for (auto &round : secret.round)
		for (size_t i = 0; i < sizeof round; i += sizeof(uint64_t)) {
			uint64_t z = state += 0x9e3779b97f4a7c15u;
			z = (z ^ z >> 30) * 0xbf58476d1ce4e5b9u;
			z = (z ^ z >> 27) * 0x94d049bb133111ebu;
			z ^= z >> 31;
			for (size_t k = 0; k < sizeof z; k++)
				round[i + k] = static_cast<unsigned char>(z >> 8 * k);
		}
	return secret;
}

// The hash of size bytes at name under seed; all of XXH3's steps inlined.
[[gnu::flatten]] static inline uint64_t hash_name(const char *name, size_t size, uint64_t seed)
{
	return XXH3_64bits_withSeed(name, size, seed);
}

#endif
