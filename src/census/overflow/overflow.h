// SPDX-License-Identifier: ISC
// Names past the fixed table's limits: too long for a record, or new to
// the full table, and the table's records too once such names come often.
// They are counted in an arena through a hash index, the slow path beside
// the table's, and visited in byte order for the report. The overflow is
// known by the functions below alone.
#ifndef CENSUS_OVERFLOW_OVERFLOW_H
#define CENSUS_OVERFLOW_OVERFLOW_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "census/input.h"
#include "census/overflow/long_name.h"

// Gives an overflow's memory back, for OverflowPtr.
struct FreeOverflow {
	void operator()(Overflow *overflow) const;
};

// The owner of an overflow.
using OverflowPtr = std::unique_ptr<Overflow, FreeOverflow>;

// A new, empty overflow for a run, which hashes every name under seed,
// the run's. Its memory stays from one data set to the next.
OverflowPtr make_overflow(uint64_t seed);

// Empties the overflow for the next data set, keeping its memory.
void empty_overflow(Overflow &overflow);

// The number of names the overflow holds.
size_t overflow_size(const Overflow &overflow);

// Readies the overflow for more names than it holds, so that its index
// grows once for them, not at every doubling.
void grow_overflow(Overflow &overflow, size_t more);

// Adds tally to the count of name: the records of a full table handed
// over, whose names the overflow does not hold.
void add_counted(Overflow &overflow, std::string_view name, int64_t tally);

// Counts name in the overflow. When movable holds the name's bytes and
// nothing else, a new name may take movable's string instead of a copy.
void count_in_overflow(Overflow &overflow, std::string_view name, std::string *movable = nullptr);

// Counts n names of the reader, at most COUNTED_TOGETHER, as
// count_in_overflow does; their look-ups are started together.
constexpr size_t COUNTED_TOGETHER = 64;
void count_many(Overflow &overflow, const Name *names, size_t n);

// Calls visit(context, name, tally) for each name of the overflow, in byte
// order, once counting is done. The index is emptied first, its slots
// given back when they are too many to keep beside the sort; the names
// stay until empty_overflow.
void visit_in_byte_order(Overflow &overflow, void (*visit)(void *context, std::string_view name, int64_t tally),
			 void *context);

// visit_in_byte_order with visit(name, tally).
template <typename Visit>
void for_each_in_byte_order(Overflow &overflow, Visit visit)
{
	visit_in_byte_order(
		overflow,
		[](void *context, std::string_view name, int64_t tally) { (*static_cast<Visit *>(context))(name, tally); },
		&visit);
}

#endif
