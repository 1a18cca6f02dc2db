// SPDX-License-Identifier: ISC
// The tally loops, written once over a vector type V: a name keyed and
// counted in the fixed table as the line loop (line_loop.h) splits it off,
// or handed to the overflow when too long for a record. Each file isa/*.cpp
// defines V for one instruction set, is built with that set's flags, and
// includes this file to make its table of kernels (dispatch.h) and its
// row. What V must give is the concept KernelVector (vectors.h).
//
// Everything here has internal linkage and leaves the standard library's
// templates alone, and what it calls from other files is forced inline
// (fits_table, first_slot, next_slot, pass, name_size) or never inlined
// (count_long_name), so that no copy built for a wider set can serve code
// that runs without it.
#ifndef CENSUS_KERNELS_TALLY_LOOPS_H
#define CENSUS_KERNELS_TALLY_LOOPS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "census/input.h"
#include "census/kernels/dispatch.h"
#include "census/kernels/line_loop.h"
#include "census/kernels/vectors.h"
#include "census/name_hash.h"
#include "census/overflow/long_name.h"
#include "census/species_table.h"

namespace {
// A table key as the kernels hold it, in registers: the name's
// zero-padded bytes in vectors, and its hash. Records lie 40 bytes apart:
// a load wider than a key would reach into the next one, and wait for a
// count just stored there.
template <KernelVector V>
struct LoadedKey {
	static constexpr size_t PARTS = KEY_READ / V::BYTES;
	V part[PARTS];
	uint64_t hash;
};

static_assert(KEY_READ <= INPUT_PAD, "a name in the reader's block can be read as a table key");

// The table key of a name shorter than LINE_SIZE bytes that has readable
// bytes after it up to KEY_READ from its first, under the run's secret.
template <KernelVector V>
inline LoadedKey<V> load_key(const char *name, size_t size, const HashSecret &secret)
{
	if (!fits_table(size)) // leaves the hash only its paths for short names
		__builtin_unreachable();
	LoadedKey<V> key;
	for (size_t k = 0; k < LoadedKey<V>::PARTS; k++) {
		size_t from = k * V::BYTES;
		key.part[k] = V::load_prefix(name + from, size > from ? size - from : 0);
	}
	key.hash = V::hash(key.part, name, size, secret);
	return key;
}

// A table key made elsewhere, as the kernels hold it.
template <KernelVector V>
inline LoadedKey<V> load_key(const TableKey &key)
{
	LoadedKey<V> loaded;
	for (size_t k = 0; k < LoadedKey<V>::PARTS; k++)
		loaded.part[k] = V::load(key.bytes + k * V::BYTES);
	loaded.hash = key.hash;
	return loaded;
}

// A table key as the rest of the program keeps it, in memory.
template <KernelVector V>
inline TableKey stored_key(const LoadedKey<V> &loaded)
{
	TableKey key;
	for (size_t k = 0; k < LoadedKey<V>::PARTS; k++)
		V::store(key.bytes + k * V::BYTES, loaded.part[k]);
	key.hash = loaded.hash;
	return key;
}

// The table key of a name short enough for the table, for the rest of
// the program.
template <KernelVector V>
TableKey padded_key(const char *name, size_t size, const HashSecret &secret)
{
	return stored_key(load_key<V>(name, size, secret));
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

// The tally step for a table key made elsewhere.
template <KernelVector V>
bool tally_key(const TableKey &key, Census *census, int *distinct)
{
	return tally_step<V>(load_key<V>(key), census, distinct);
}

// Counts one name of a line in the table, or in the overflow when it is
// too long for a record; false, with nothing changed, when it is new to
// a full table.
template <KernelVector V>
inline bool count_line(const char *name, size_t size, const HashSecret &secret, Census *census, int *in_use,
		       Overflow &overflow)
{
	if (!fits_table(size)) [[unlikely]] {
		count_long_name(overflow, name, size);
		return true;
	}
	return tally_step<V>(load_key<V>(name, size, secret), census, in_use);
}

// The fast path: counts the lines the block holds whole, each split by
// the line loop, keyed and counted in one pass: the table takes the names
// that fit it, the overflow those too long for a record. Stops where the
// line loop stops and before a name new to a full table; returns how many
// it counted. Its start is 64-byte aligned, so that its loops lie on the
// same cache lines whatever code comes before it (bench/notes.md, "The
// loop's place").
template <KernelVector V>
[[gnu::flatten, gnu::aligned(64)]] size_t count_lines(Cursor &at, Census *census, int *distinct,
						      Overflow &overflow)
{
	int in_use = *distinct;
	const HashSecret secret = census->secret; // the counts' stores cannot change it
	// census by value: by reference, it is reached through the closure,
	// which costs each chunk of 64 bytes more instructions (bench/notes.md,
	// "The loop's place").
	size_t counted = take_lines<V>(at, [&, census](const char *name, size_t size) {
		return count_line<V>(name, size, secret, census, &in_use, overflow);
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
// built (dispatch.cpp), and the one symbol the file defines for other
// files. The test is an expression built with the set's flags, so it
// reads the CPU's flags and does nothing else. The tests build the file
// once more for its V alone, with a row of probes of their own defined
// before this file.
#ifndef INSTRUCTION_SET
#define INSTRUCTION_SET(name, cpu_test)                     \
	namespace {                                         \
	bool name##_runs_here()                             \
	{                                                   \
		return static_cast<bool>(cpu_test);         \
	}                                                   \
	}                                                   \
	extern const InstructionSet name##_set = {#name, name##_runs_here, kernels_of<V>}
#endif

#endif
