// SPDX-License-Identifier: ISC
// Names past the fixed table's limits: too long for a record, or new to
// the full table, and the table's records too once such names come often.
// They are counted in an arena through a hash index, the slow path
// beside the table's, and visited in byte order for the report.
#ifndef CENSUS_OVERFLOW_H
#define CENSUS_OVERFLOW_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "census/overflow/arena.h"
#include "census/overflow/hash_index.h"
#include "census/input.h"
#include "census/overflow/name_sort.h"
#include "census/species_table.h"

// The names of one data set past the table, and the index that finds them.
// The memory of both stays from one data set to the next.
struct Overflow {
	HashIndex index;
	Arena arena;
	uint64_t seed = 0; // keys the one hash of every name here, whatever its length
};

// Empties the overflow for the next data set, keeping its memory.
void empty(Overflow &overflow);

// Moves the table's first distinct records, with their counts, into the
// overflow, which holds none of their names: the table is full, and every
// name is counted here for the rest of the data set.
void take_table(Overflow &overflow, const Census *census, int distinct);

// Counts name in the overflow. When movable holds the name's bytes and
// nothing else, a new name may take movable's string instead of a copy.
void count_in_overflow(Overflow &overflow, std::string_view name, std::string *movable = nullptr);

// Counts a name too long for the table, of size bytes at bytes; for the
// kernels, which keep to plain types. Never inlined: in a kernel's loop it
// would take the registers of the lines.
[[gnu::noinline]] void count_long_name(Overflow &overflow, const char *bytes, size_t size);

// Counts n names of the reader, at most COUNTED_TOGETHER, as
// count_in_overflow does; their look-ups are started together.
constexpr size_t COUNTED_TOGETHER = 64;
void count_many(Overflow &overflow, const Name *names, size_t n);

// Calls visit(name, count) for each name of the overflow, in byte order,
// once counting is done. The index is emptied first, its slots given back
// when they are too many to keep beside the sort; the names stay until
// empty.
template <typename Visit>
void for_each_in_byte_order(Overflow &overflow, Visit visit)
{
	release(overflow.index);
	const Arena &arena = overflow.arena;
	// Most data sets count nothing here: no name to sort.
	if (arena.entries == 0)
		return;
	std::vector<SortKey> order = sort_by_name(arena);
	// Entries sorted by name lie anywhere in the arena.
	for (size_t j = 0; j < order.size(); j++) {
		if (j + PREFETCH_DISTANCE < order.size())
			__builtin_prefetch(entry_at(arena, order[j + PREFETCH_DISTANCE].ref));
		const Entry *entry = entry_at(arena, order[j].ref);
		visit(name_of(arena, entry), entry->count);
	}
}

#endif
