// SPDX-License-Identifier: ISC
// The census table: one record per distinct name of the current data set.
#ifndef CENSUS_SPECIES_TABLE_H
#define CENSUS_SPECIES_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "census/name_hash.h"
#include "common/bytes.h"

constexpr int MAX_SPECIES = 1000; // records in the fixed table
constexpr int LINE_SIZE = 31;     // a name of up to 30 bytes and its NUL
constexpr size_t KEY_READ = 32;   // bytes read from a name to make its table key

// Whether a name of size bytes fits a record, with its NUL. Forced
// inline, as first_slot and next_slot are: the kernels call them, and no
// copy of them built for a wider instruction set may serve other code.
[[gnu::always_inline]] inline bool fits_table(size_t size)
{
	return size < LINE_SIZE;
}

// One distinct name and the number of lines that carried it.
struct Species {
	int64_t tally;
	char species_name[LINE_SIZE];
};

// The KEY_READ bytes from a record's name on, its padding byte last, lie
// within the record: a table key's vectors are stored there whole, and the
// report copies them out whole.
static_assert(offsetof(Species, species_name) + KEY_READ <= sizeof(Species), "a table key's bytes fit a record");

// A table key: a name of fewer than LINE_SIZE bytes as the table looks it
// up, its bytes zero padded, and the hash of the name.
struct TableKey {
	unsigned char bytes[KEY_READ];
	uint64_t hash;
};

// Slots for the records' hashes: four for each record, so that a look-up
// seldom meets another record's slot.
//
// This hash index is not the overflow's (hash_index.h), though both find
// names by a hash. This one is the fast path and never grows: at most
// MAX_SPECIES records of at most 30 bytes, 16-bit slots probed linearly,
// a name compared in one pass of vectors, and the hash that the kernels of
// the instruction set in use make from those vectors (AES rounds where
// the CPU has them). The overflow's is the slow path and grows without
// bound: 32-bit references into an arena of names of any length, groups
// of slots a cache line each, a fallback map for full probes, and XXH3
// over the bytes as they lie, so that it hashes a name the same whether
// it comes from the reader, a kernel or a full table's records.
constexpr int SLOT_BITS = 12;
constexpr int SLOTS = 1 << SLOT_BITS;
static_assert(SLOTS >= 4 * MAX_SPECIES, "at most a quarter of the slots are taken");

// The fixed table: the records, and the slots where the look-up finds
// them. Slot s is 0 when free, or 1 + the index of a record whose hash's
// top SLOT_BITS bits name s, or name an earlier slot from which every slot
// up to s was taken when the record came. The records stay where they are
// while a data set is read; the report sorts them once its last name is
// counted.
struct Census {
	Species species[MAX_SPECIES];
	uint16_t slot[SLOTS] = {};
	uint16_t slot_of[MAX_SPECIES] = {}; // the slot each record in use took
	HashSecret secret{};               // the run's secret for the names' hash
};

// The slot a hash's look-up starts from.
[[gnu::always_inline]] inline size_t first_slot(uint64_t hash)
{
	return static_cast<size_t>(hash >> (64 - SLOT_BITS));
}

// The slot after s, round the end.
[[gnu::always_inline]] inline size_t next_slot(size_t s)
{
	return (s + 1) & (SLOTS - 1);
}

// Readies the table for a run, whatever an earlier one left in it: every
// slot free, and the names' hash under the secret made from seed.
void start_table(Census *census, uint64_t seed);

// Empties the table for the next data set: frees the slots of its distinct
// records and sets distinct to 0. The records keep their bytes, which are
// never read past distinct.
void empty_table(Census *census, int *distinct);

// The one order of names: byte by byte as unsigned bytes, a prefix first.
inline int byte_order(std::string_view a, std::string_view b)
{
	return a.compare(b);
}

// Byte order of the records' names, negative, 0 or positive, as qsort's
// comparators give it; the report's sort breaks ties with it.
int compare_species(const void *a, const void *b);

// Puts in order the indices of the first n records, in byte order of
// their names. The records stay where they are: their indices move.
void sort_records(const Species *species, int n, uint16_t *order);

// The size of a record's name: the place of its first NUL, a word at a
// time over the zero-padded bytes (at most LINE_SIZE, the padding byte).
inline size_t species_name_size(const Species &record)
{
	for (size_t at = 0; at < KEY_READ; at += sizeof(uint64_t))
		if (uint64_t zero = zero_bytes(little_endian_word(record.species_name + at)); zero != 0)
			return at + first_flagged(zero);
	return LINE_SIZE;
}

// The name a record holds.
inline std::string_view species_name_of(const Species &record)
{
	return {record.species_name, species_name_size(record)};
}

#endif
