// SPDX-License-Identifier: ISC
// The arena's entries in byte order of their names: a sort on fixed windows
// of their bytes that passes the prefixes names share in one step each.
#ifndef CENSUS_OVERFLOW_NAME_SORT_H
#define CENSUS_OVERFLOW_NAME_SORT_H

#include <cstdint>
#include <vector>

#include "census/overflow/arena.h"

// An entry as the sort sees it: twenty bytes of its name, from the depth
// the sort has reached, zero padded, as big-endian numbers, and its
// reference. Most comparisons end at them, without a trip to the name
// itself; the last four bytes take the room the reference would leave as
// padding. Once sorted, ref alone is of use.
struct SortEntry {
	uint64_t head[2];
	uint32_t tail;
	uint32_t ref;
};

// The arena's entries, in byte order of their names.
std::vector<SortEntry> sort_by_name(const Arena &arena);

#endif
