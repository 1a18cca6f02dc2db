// SPDX-License-Identifier: ISC
// Names past the fixed table's limits: too long for a record, or distinct
// names after the first MAX_SPECIES, with the table's records once it is
// full.
#ifndef CENSUS_OVERFLOW_H
#define CENSUS_OVERFLOW_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"
#include "species_table.h"
#include "system.h"

// One name of the overflow tally. Its bytes follow it in the arena, or,
// when size is ELSEWHERE, the number of the string in long_names that
// holds them.
struct Entry {
	int64_t tally;
	uint32_t hash;
	uint32_t size;
};

constexpr uint32_t ELSEWHERE = UINT32_MAX;
constexpr size_t PAGE = size_t{64} << 10; // the arena's unit of room: its first block
constexpr size_t ARENA_NAME_MAX = PAGE / 4; // longer names are kept in strings of their own

// Gives back a block of large_block.
struct LargeFree {
	size_t bytes = 0;
	void operator()(void *block) const { free_large_block(block, bytes); }
};

// Room for count objects in a block of large_block, given back when dropped.
template <typename T>
using Large = std::unique_ptr<T[], LargeFree>;

// The entries, one after another in blocks that are never moved, so that
// an entry is known by a 32-bit reference: its place in units of 8 bytes,
// counted over the blocks' pages. The blocks stay from one data set to
// the next, each new one as big as those before it together: a few names
// take a page, and only a big overflow takes huge pages.
struct Arena {
	std::vector<Large<char>> blocks;
	std::vector<size_t> first_page; // of each block
	std::vector<char *> pages;      // where each page of the blocks starts
	std::vector<size_t> used;       // bytes in use in each block, up to current
	size_t current = 0;             // the block that new entries go to
};

// An open-addressing slot: the hash of an entry's name and the entry's
// reference, 0 when the slot is free.
struct Slot {
	uint32_t hash;
	uint32_t ref;
};

// Eight slots on a cache line: a probe looks at a group at a time, at
// most PROBED_GROUPS of them before the name goes to the fallback map:
// enough that names spread by the hash all but never reach it.
constexpr size_t GROUP = 8;
constexpr size_t PROBED_GROUPS = 8;
struct alignas(64) Group {
	Slot slot[GROUP];
};

// The overflow tally. Its memory stays from one data set to the next,
// but for slots too big to keep beside the sort's room.
struct Overflow {
	Large<Group> groups;       // room for group_room groups
	size_t group_room = 0;
	size_t group_count = 0;    // groups in use: a power of two, or none
	size_t count = 0;          // entries
	Arena arena;
	std::vector<std::string> long_names; // names kept in strings of their own
	// The entries whose probes found their groups full, by name.
	std::map<std::string_view, uint32_t> fallback;
};

// A name and its count, as the report takes them.
struct Counted {
	std::string_view name;
	int64_t tally;
};

// Empties the overflow tally for the next data set, keeping its memory.
void empty(Overflow &overflow);

// The hash that places a name among the slots: for a name short enough
// for the table its key's, whatever the table's hash is.
uint32_t overflow_hash(const Key &key);

// Moves the table's first distinct records, with their counts, into
// entries of the overflow, record i placed by hashes[i], the overflow_hash
// of its key: the table is full, and its names are counted here for the
// rest of the data set.
void take_table(Overflow &overflow, const Census *census, int distinct, const uint32_t *hashes);

// Counts name in the overflow tally: one short enough for the table by
// the hash of its key, one longer (key nullptr) by its own under seed.
// When movable holds the name's bytes and nothing else, a new name may
// take movable's string instead of a copy.
void count_in_overflow(Overflow &overflow, std::string_view name, const Key *key, uint64_t seed,
		       std::string *movable);

// Counts a name too long for the table, of size bytes at bytes, as
// count_in_overflow does; for the kernels, which keep to plain types. Never
// inlined: in a kernel's loop it would take the registers of the lines.
[[gnu::noinline]] void count_long_name(Overflow &overflow, const char *bytes, size_t size, uint64_t seed);

// Counts n names of the reader, at most COUNTED_TOGETHER, as
// count_in_overflow does, keys[j] the key of each short enough for the
// table; their look-ups are started together.
constexpr size_t COUNTED_TOGETHER = 64;
void count_many(Overflow &overflow, const Name *names, const Key *keys, uint64_t seed, size_t n);

// An entry as the sort sees it: twenty bytes of its name, from the depth
// the sort has reached, zero padded, as big-endian numbers, and its
// reference. Most comparisons end at them, without a trip to the name
// itself; the last four bytes take the room the reference would leave as
// padding.
struct Ranked {
	uint64_t head[2];
	uint32_t tail;
	uint32_t ref;
};

// The overflow's entries in byte order, once counting is done. Slots too
// big to keep are given back first, for the room the sort takes.
std::vector<Ranked> in_byte_order(Overflow &overflow);

// The name and count of an entry in_byte_order gave.
Counted counted(const Overflow &overflow, const Ranked &entry);

// Starts the load of an entry that counted will be asked for soon.
void prefetch(const Overflow &overflow, const Ranked &entry);

#endif
