// SPDX-License-Identifier: ISC
// Names past the fixed table's limits: too long for a record, or distinct
// names after the first MAX_SPECIES.
#ifndef CENSUS_OVERFLOW_H
#define CENSUS_OVERFLOW_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "species_table.h"

// One name of the overflow tally. Its bytes follow it in the arena, or,
// when size is ELSEWHERE, the number of the adopted string that holds them.
struct Entry {
	int64_t tally;
	uint32_t hash;
	uint32_t size;
};

constexpr uint32_t ELSEWHERE = UINT32_MAX;
constexpr size_t CHUNK_SIZE = size_t{1} << 20; // bytes of one arena chunk
constexpr size_t ARENA_NAME_MAX = size_t{64} << 10; // longer names are kept in strings of their own

// The entries, one after another in chunks that are never moved, so that
// an entry is known by a 32-bit reference: its chunk and its place in it,
// in units of 8 bytes.
struct Arena {
	std::vector<std::unique_ptr<char[]>> chunks;
	std::vector<size_t> used; // bytes in use in each chunk
};

// An open-addressing slot: the hash of an entry's name and the entry's
// reference, 0 when the slot is free.
struct Slot {
	uint32_t hash;
	uint32_t ref;
};

// Once the table is full, a hash index over its names, so that names past
// it need not scan all of it: slot[i] is a record's index plus one, or 0.
constexpr size_t INDEX_SIZE = 2048;
struct TableIndex {
	bool built = false;
	uint16_t slot[INDEX_SIZE];
};

// The overflow tally.
struct Overflow {
	std::vector<Slot> slots; // a power of two of them, or none
	size_t count = 0;        // entries
	Arena arena;
	std::vector<std::string> adopted; // names read into strings of their own
	TableIndex index;
};

// Empties the overflow tally and gives its memory back.
void empty(Overflow &overflow);

// Counts one name of any length, in the table when it fits, else in
// overflow. A name shorter than LINE_SIZE must be followed by readable
// bytes up to KEY_READ from its first. When owner holds the name's bytes
// and nothing else, a new overflow name may take owner's string instead of
// a copy.
void count_name(std::string_view name, Census *census, int *distinct, Overflow &overflow,
		std::string *owner = nullptr);

// count_name for each of n names, none of them held by an owner.
void count_names(const std::string_view *names, size_t n, Census *census, int *distinct, Overflow &overflow);

// The overflow's count for name, or 0.
int64_t overflow_tally(Overflow &overflow, std::string_view name);

// The entry a reference stands for.
Entry *entry_at(const Arena &arena, uint32_t ref);

// The name of an entry.
std::string_view name_of(const Overflow &overflow, const Entry *entry);

// The reference of the first entry made, or 0 when there is none.
uint32_t first_entry(const Overflow &overflow);

// The reference of the entry made after ref, or 0 after the last.
uint32_t next_entry(const Overflow &overflow, uint32_t ref);

// Gives back the slots, once counting is done; the entries stay.
void drop_slots(Overflow &overflow);

#endif
