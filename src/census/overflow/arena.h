// SPDX-License-Identifier: ISC
// The arena of the names past the fixed table's limits: each name an entry,
// its bytes after it, in blocks that are never moved, so that an entry is
// known by a 32-bit reference for as long as the data set lasts.
#ifndef CENSUS_OVERFLOW_ARENA_H
#define CENSUS_OVERFLOW_ARENA_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/blocks.h"

// One name of the arena: its tally, the number of lines that carried it,
// the hash the index places it by and its size. Its bytes follow it, or,
// when size is LONG_NAME, the number of the string in long_names that
// holds them.
struct Entry {
	int64_t tally;
	uint32_t hash;
	uint32_t size;
};

// A name longer than ARENA_NAME_MAX is kept in a string of its own, most
// often the very string the reader spilled its line into, taken, not
// copied, which saves a copy of the line's time and memory
// (bench/notes.md, "Beyond the limits").
constexpr uint32_t LONG_NAME = UINT32_MAX;
constexpr size_t ARENA_NAME_MAX = size_t{16} << 10;

// A reference is one more than an entry's offset in units of ARENA_UNIT
// bytes, counted over pages of 2^PAGE_UNIT_BITS units: its high bits the
// page, its low bits the unit within it. 0 is no entry.
constexpr size_t ARENA_UNIT = 8;
constexpr int PAGE_UNIT_BITS = 13;

// How many entries ahead of the one in hand a walk over them in another
// order than the arena's prefetches: enough to cover a miss to memory.
constexpr size_t PREFETCH_DISTANCE = 8;

// The entries in the order they came. The blocks stay from one data set
// to the next, each new one as big as those before it together: a few
// names take a page, and only a big overflow takes huge pages.
// Invariants: blocks, first_page and used have one element a block, and
// pages one a page of them; entries lie in blocks 0 to current, block b
// holding used[b] bytes of them, at most its size; the blocks after
// current hold none, whatever their used says; entries counts them.
struct Arena {
	std::vector<Block<char>> blocks;
	std::vector<size_t> first_page; // of each block
	std::vector<char *> pages;      // where each page of the blocks starts
	std::vector<size_t> used;       // bytes of entries in each block
	size_t current = 0;             // the block that new entries go to
	size_t entries = 0;
	std::vector<std::string> long_names; // names longer than ARENA_NAME_MAX
};

// Adds an entry for name, with its hash and tally; returns its reference.
// When movable holds the name's bytes and nothing else, a long name may
// take movable's string instead of a copy.
uint32_t add_entry(Arena &arena, std::string_view name, uint32_t hash, int64_t tally, std::string *movable);

// Empties the arena for the next data set, keeping its blocks.
void empty_arena(Arena &arena);

// The entry a reference stands for: the reference's high bits pick the
// page, its low bits the unit within it.
inline Entry *entry_at(const Arena &arena, uint32_t ref)
{
	uint32_t at = ref - 1;
	assert(ref != 0 && (at >> PAGE_UNIT_BITS) < arena.pages.size());
	return reinterpret_cast<Entry *>(arena.pages[at >> PAGE_UNIT_BITS] +
					 (at & ((1u << PAGE_UNIT_BITS) - 1)) * ARENA_UNIT);
}

// An entry's name: its bytes after it, or its own string. It stays where
// it is as long as the entry does.
inline std::string_view entry_name(const Arena &arena, const Entry *entry)
{
	const auto *bytes = reinterpret_cast<const char *>(entry + 1);
	if (entry->size != LONG_NAME)
		return {bytes, entry->size};
	uint64_t number;
	std::memcpy(&number, bytes, sizeof number);
	assert(number < arena.long_names.size());
	return arena.long_names[number];
}

// Whether the entry ref stands for holds name: the check of a slot of the
// index whose hash matches.
[[gnu::always_inline]] inline bool entry_holds(const Arena &arena, uint32_t ref, std::string_view name)
{
	const Entry *entry = entry_at(arena, ref);
	if (entry->size == LONG_NAME)
		return entry_name(arena, entry) == name;
	return entry->size == name.size() && std::memcmp(entry + 1, name.data(), name.size()) == 0;
}

// Bytes an entry of a name of size bytes takes, with its padding: a long
// name's entry holds its number.
inline size_t footprint(uint32_t size)
{
	size_t bytes = size == LONG_NAME ? sizeof(uint64_t) : size;
	return (sizeof(Entry) + bytes + ARENA_UNIT - 1) / ARENA_UNIT * ARENA_UNIT;
}

// The reference of the entry at byte offset in block b.
inline uint32_t reference(const Arena &arena, size_t b, size_t offset)
{
	return static_cast<uint32_t>((arena.first_page[b] << PAGE_UNIT_BITS) + offset / ARENA_UNIT + 1);
}

// Calls visit(ref, entry) for every entry, in the order they came.
template <typename Visit>
void for_each_entry(const Arena &arena, Visit visit)
{
	if (arena.entries == 0) // there may be no block yet
		return;
	for (size_t b = 0; b <= arena.current; b++) {
		char *block = arena.blocks[b].get();
		for (size_t offset = 0; offset < arena.used[b];) {
			auto *entry = reinterpret_cast<Entry *>(block + offset);
			visit(reference(arena, b, offset), entry);
			offset += footprint(entry->size);
		}
	}
}

#endif
