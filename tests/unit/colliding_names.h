// SPDX-License-Identifier: ISC
// Names made to collide under a seed, for the tests of the hash and of the
// indexes it places names in.
#ifndef CENSUS_TESTS_COLLIDING_NAMES_H
#define CENSUS_TESTS_COLLIDING_NAMES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "census/name_hash.h"
#include "table_calls.h"

// The hash of a name shorter than LINE_SIZE under seed, as the set in use
// makes it.
inline uint64_t hash_of(const std::string &name, uint64_t seed)
{
	return key_for(name, hash_secret(seed)).hash;
}

// The hash of a name of any length under seed, as the overflow makes it.
inline uint64_t overflow_hash_of(const std::string &name, uint64_t seed)
{
	return hash_name(name.data(), name.size(), seed);
}

// A name made by printf.
template <typename... Args>
std::string named(const char *format, Args... args)
{
	char name[64];
	std::snprintf(name, sizeof name, format, args...);
	return name;
}

// count names, made from a counter, whose hashes under seed agree with
// the first one's in the bits mask keeps: names made to collide by anyone
// who knows the seed. The hash is the table's unless another is given.
inline std::vector<std::string> colliding(size_t count, uint64_t seed, uint64_t mask,
					  uint64_t (*hash)(const std::string &, uint64_t) = hash_of)
{
	std::vector<std::string> names;
	uint64_t want = 0;
	for (unsigned i = 0; names.size() < count; i++) {
		std::string name = named("k%08x", i);
		uint64_t kept = hash(name, seed) & mask;
		if (names.empty())
			want = kept;
		if (kept == want)
			names.push_back(name);
	}
	return names;
}

#endif
