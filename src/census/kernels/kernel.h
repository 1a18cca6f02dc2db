// SPDX-License-Identifier: ISC
// The per-line loops, written once over a vector type V. Each file isa/*.cpp
// defines V for one instruction set, is built with that set's flags, and
// includes this file to make its table of kernels and its row. Everything
// here has internal linkage and leaves the standard library's templates
// alone, so that no copy built for a wider set can serve code that runs
// without it. What V must give is the concept KernelVector (kernel_vector.h).
#ifndef CENSUS_KERNEL_H
#define CENSUS_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "census/input.h"
#include "census/kernels/kernel_vector.h"
#include "census/kernels/kernel_table.h"
#include "census/kernels/lines.h"
#include "census/name_hash.h"
#include "census/overflow/overflow.h"
#include "census/species_table.h"

namespace {

// From byte 64 - n on: n bytes 0xff, then zeros; the mask that keeps the
// first n bytes of a load.
alignas(64) const unsigned char KEEP[128] = {
	0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
	0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
	0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
	0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

// Where a mask keeping the first n bytes, n <= 64, starts in KEEP.
inline const unsigned char *keep_first(size_t n)
{
	return KEEP + 64 - n;
}

// Splits off the names of up to most lines the block holds whole, by the
// line rule, for the overflow once the table is handed off; returns how many.
template <KernelVector V>
[[gnu::flatten]] size_t next_names(Cursor &at, Name *names, size_t most)
{
	size_t n = 0;
	return take_lines<V>(at, [&](const char *name, size_t size) {
		if (n == most)
			return false;
		names[n++] = Name{name, size};
		return true;
	});
}

// A key as the kernels hold it, in registers: the name's zero-padded
// bytes in vectors, and its hash. Records lie 40 bytes apart: a load wider
// than a key would reach into the next one, and wait for a count just
// stored there.
template <KernelVector V>
struct LoadedKey {
	static constexpr size_t PARTS = KEY_READ / V::BYTES;
	V part[PARTS];
	uint64_t hash;
};

static_assert(KEY_READ <= INPUT_PAD, "a name in the reader's block can be read as a key");

// The key of a name shorter than LINE_SIZE bytes that has readable bytes
// after it up to KEY_READ from its first, under the run's key.
template <KernelVector V>
inline LoadedKey<V> load_key(const char *name, size_t size, const NameKey &run_key)
{
	if (!fits_table(size)) // leaves the hash only its paths for short names
		__builtin_unreachable();
	LoadedKey<V> key;
	for (size_t k = 0; k < LoadedKey<V>::PARTS; k++) {
		size_t from = k * V::BYTES;
		key.part[k] = V::load_prefix(name + from, size > from ? size - from : 0);
	}
	key.hash = V::hash(key.part, name, size, run_key);
	return key;
}

// A key made elsewhere, as the kernels hold it.
template <KernelVector V>
inline LoadedKey<V> load_key(const Key &key)
{
	LoadedKey<V> loaded;
	for (size_t k = 0; k < LoadedKey<V>::PARTS; k++)
		loaded.part[k] = V::load(key.bytes + k * V::BYTES);
	loaded.hash = key.hash;
	return loaded;
}

// A key as the rest of the program keeps it, in memory.
template <KernelVector V>
inline Key stored_key(const LoadedKey<V> &loaded)
{
	Key key;
	for (size_t k = 0; k < LoadedKey<V>::PARTS; k++)
		V::store(key.bytes + k * V::BYTES, loaded.part[k]);
	key.hash = loaded.hash;
	return key;
}

// The key of a name short enough for the table, for the rest of the
// program.
template <KernelVector V>
Key padded_key(const char *name, size_t size, const NameKey &run_key)
{
	return stored_key(load_key<V>(name, size, run_key));
}

// Whether the record holds the key's name. Both are zero padded past the
// name, so the first LINE_SIZE bytes decide, as strcmp would.
template <KernelVector V>
inline bool same_name(const Species &record, const LoadedKey<V> &key)
{
	uint64_t equal = 0;
	for (size_t k = 0; k < LoadedKey<V>::PARTS; k++)
		equal |= V::eq8(V::load(record.species_name + k * V::BYTES), key.part[k]) << (k * V::BYTES);
	const uint64_t name_bytes = (uint64_t{1} << LINE_SIZE) - 1;
	return (equal & name_bytes) == name_bytes;
}

// Where a key's name is in the table: the index of the record that holds
// it, or -1, and then the free slot where a record for it would go.
struct TablePlace {
	int index;
	size_t slot;
};

// Looks for the key's name from its first slot on, up to a free one. A
// slot that names a record past distinct never counts: the look-up is
// asked of the records in use alone.
template <KernelVector V>
inline TablePlace place_of(const LoadedKey<V> &key, const Census *census, int distinct)
{
	size_t s = first_slot(key.hash);
	for (unsigned taken; (taken = census->slot[s]) != 0; s = next_slot(s))
		if (static_cast<int>(taken) <= distinct && same_name<V>(census->species[taken - 1], key))
			return {static_cast<int>(taken) - 1, s};
	return {-1, s};
}

// The tally step: adds one to the record that holds the key's name, or
// takes the first record not in use for it; false, with nothing changed,
// when the name is new and the table is full.
template <KernelVector V>
inline bool tally_step(const LoadedKey<V> &key, Census *census, int *distinct)
{
	TablePlace at = place_of<V>(key, census, *distinct);
	if (at.index >= 0) {
		census->species[at.index].tally++;
		return true;
	}
	if (*distinct == MAX_SPECIES)
		return false;
	Species *fresh = &census->species[*distinct];
	fresh->tally = 1;
	// The key's vectors go straight into the record: the name, its zeros
	// and the padding byte after them, all within the record's bytes.
	auto *name = reinterpret_cast<unsigned char *>(fresh) + offsetof(Species, species_name);
	for (size_t k = 0; k < LoadedKey<V>::PARTS; k++)
		V::store(name + k * V::BYTES, key.part[k]);
	census->slot[at.slot] = static_cast<uint16_t>(*distinct + 1);
	census->slot_of[*distinct] = static_cast<uint16_t>(at.slot);
	++*distinct;
	return true;
}

// The tally step for a key made elsewhere.
template <KernelVector V>
bool tally_key(const Key &key, Census *census, int *distinct)
{
	return tally_step<V>(load_key<V>(key), census, distinct);
}

// Counts one name of a line in the table, or in the overflow when it is
// too long for a record; false, with nothing changed, when it is new to
// a full table.
template <KernelVector V>
inline bool count_line(const char *name, size_t size, const NameKey &run_key, Census *census, int *in_use,
		       Overflow &overflow)
{
	if (!fits_table(size)) [[unlikely]] {
		count_long_name(overflow, name, size);
		return true;
	}
	return tally_step<V>(load_key<V>(name, size, run_key), census, in_use);
}

// The fast path: counts the lines the block holds whole, each split by
// the line rule, keyed and counted in one pass: the table takes the names
// that fit it, the overflow those too long for a record. Stops where the
// line rule's loop stops and before a name new to a full table; returns how
// many it counted. Its start is 64-byte aligned, so that its loops lie on
// the same cache lines whatever code comes before it: 48 bytes past, census
// took 1.03 to 1.07 times the time of census_with, whose copy lay aligned.
template <KernelVector V>
[[gnu::flatten, gnu::aligned(64)]] size_t count_lines(Cursor &at, Census *census, int *distinct,
						      Overflow &overflow)
{
	int in_use = *distinct;
	const NameKey run_key = census->key; // the counts' stores cannot change it
	// census by value: taken by reference, it cost a chunk of 64 bytes two
	// more instructions (cachegrind on 2 M lines of 10 names).
	size_t counted = take_lines<V>(at, [&, census](const char *name, size_t size) {
		return count_line<V>(name, size, run_key, census, &in_use, overflow);
	});
	*distinct = in_use;
	return counted;
}

// The kernels built over V.
template <KernelVector V>
constexpr Kernels kernels_of{next_names<V>, padded_key<V>, tally_key<V>, count_lines<V>};

} // namespace

// The row of the instruction set whose V the file defines: its name, its
// CPU test, its kernels; name_set in the list CMake makes of the sets
// built (kernel_choice.cpp). The test is an expression built with the
// set's flags, so it reads the CPU's flags and does nothing else. The tests
// build the file once more for its V alone, with a row of probes of their
// own defined before this file.
#ifndef INSTRUCTION_SET
#define INSTRUCTION_SET(name, cpu_test) \
	extern const InstructionSet name##_set = {#name, [] { return static_cast<bool>(cpu_test); }, &kernels_of<V>}
#endif

#endif
