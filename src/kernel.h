// SPDX-License-Identifier: ISC
// The per-line loops, written once over a vector type V. Each file isa_*.cpp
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

#include "input.h"
#include "kernel_vector.h"
#include "kernels.h"
#include "name_hash.h"
#include "overflow.h"
#include "species_table.h"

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

// The index of the lowest set bit of a nonzero mask.
inline int first_set(uint64_t mask)
{
	return __builtin_ctzll(mask);
}

// Bit k set when p[k] is a line feed or a NUL, for k < 64.
template <class V>
inline uint64_t breaks_of(const char *p)
{
	const V lf = V::splat8('\n');
	const V nul = V::splat8(0);
	uint64_t mask = 0;
	for (int k = 0; k < 64; k += V::BYTES) {
		V bytes = V::load(p + k);
		mask |= (V::eq8(bytes, lf) | V::eq8(bytes, nul)) << k;
	}
	return mask;
}

// Scans the chunk of up to 64 bytes from block[from] for breaks; bytes past
// len are stale and never count.
template <class V>
void scan_chunk(Cursor &at, size_t from)
{
	size_t held = at.len - from;
	at.breaks = breaks_of<V>(at.block + from);
	if (held < 64)
		at.breaks &= (uint64_t{1} << held) - 1;
	at.base = from;
	at.end = held < 64 ? at.len : from + 64;
}

// The index of the first break not yet passed, scanning on as far as the
// block goes; false when there is none.
template <class V>
inline bool next_break(Cursor &at, size_t *index)
{
	while (at.breaks == 0) {
		if (at.end == at.len)
			return false;
		scan_chunk<V>(at, at.end);
	}
	*index = at.base + static_cast<size_t>(first_set(at.breaks));
	return true;
}

// Splits off up to most of the lines ahead that lie whole in the block and
// end in a line feed; the name of each is its bytes before the line feed,
// less a CR just before it, or before a NUL in it. Stops before a line
// that ends the data set (empty, or beginning with a NUL) and before one
// the block does not hold whole: the reader's general path takes those.
// Returns how many it split off.
template <class V>
size_t next_names(Cursor &at, Name *names, size_t most)
{
	size_t n = 0;
	size_t end;
	while (n < most && next_break<V>(at, &end) && end > at.pos) {
		size_t size = end - at.pos;
		if (at.block[end] == '\n') {
			size -= at.block[end - 1] == '\r';
			if (size == 0) // a CR alone: an empty line
				break;
		} else {
			// The name ends at the NUL; the line goes on to its line
			// feed, past any NULs after it.
			Cursor rest = at;
			do
				rest.breaks &= rest.breaks - 1;
			while (next_break<V>(rest, &end) && rest.block[end] != '\n');
			if (rest.breaks == 0)
				break;
			at = rest;
		}
		names[n++] = Name{at.block + at.pos, size};
		pass_line(at, end);
	}
	return n;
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

// The keys of those of n names short enough for the table.
template <KernelVector V>
[[gnu::flatten]] void keys_of(const Name *names, size_t n, Key *keys, const NameKey &run_key)
{
	for (size_t j = 0; j < n; j++)
		if (fits_table(names[j].size))
			keys[j] = stored_key(load_key<V>(names[j].bytes, names[j].size, run_key));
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

// Bit k set when p[k] is a line feed or a NUL, for k < 64, as breaks_of;
// and in *odd when p[k] is a NUL, or a CR where V::MASKS_CR, the bytes
// that need a line's careful path.
template <KernelVector V>
inline uint64_t breaks_and_odd(const char *p, uint64_t *odd)
{
	const V lf = V::splat8('\n');
	const V nul = V::splat8(0);
	const V cr = V::splat8('\r');
	uint64_t breaks = 0;
	uint64_t careful = 0;
	for (int k = 0; k < 64; k += V::BYTES) {
		V bytes = V::load(p + k);
		uint64_t zero = V::eq8(bytes, nul);
		breaks |= (V::eq8(bytes, lf) | zero) << k;
		if constexpr (V::MASKS_CR)
			zero |= V::eq8(bytes, cr);
		careful |= zero << k;
	}
	*odd = careful;
	return breaks;
}

// breaks_and_odd of the chunk from block[base], base < len; bytes past len
// are stale and never count.
template <KernelVector V>
inline uint64_t chunk_masks(const char *block, size_t base, size_t len, uint64_t *odd)
{
	uint64_t breaks = breaks_and_odd<V>(block + base, odd);
	if (len - base < 64) {
		uint64_t held = (uint64_t{1} << (len - base)) - 1;
		breaks &= held;
		*odd &= held;
	}
	return breaks;
}

// Counts one name of a line in the table, or in the overflow when it is
// too long for a record; false, with nothing changed, when it is new to
// a full table.
template <KernelVector V>
inline bool count_line(const char *name, size_t size, const NameKey &seed, Census *census, int *in_use,
		       Overflow &overflow)
{
	if (!fits_table(size)) [[unlikely]] {
		count_long_name(overflow, name, size);
		return true;
	}
	return tally_step<V>(load_key<V>(name, size, seed), census, in_use);
}

// Counts the reader's lines as next_names would split them, each split,
// keyed and counted in one pass: the table takes the names that fit it,
// the overflow those too long for a record. The lines are found a chunk
// of 64 bytes at a time from its mask of breaks; a chunk with no NUL nor
// CR, and no CR just before it, needs no test of a line's last bytes.
// Stops where next_names stops and before a name new to a full table;
// returns how many it counted. Its start is 64-byte aligned, so that its
// loops lie on the same cache lines whatever code comes before it: 48
// bytes past, census took 1.03 to 1.07 times the time of census_with,
// whose copy lay aligned.
template <KernelVector V>
[[gnu::flatten, gnu::aligned(64)]] size_t tally_lines(Cursor &place, Census *census, int *distinct,
						      Overflow &overflow)
{
	const char *block = place.block;
	const size_t len = place.len;
	size_t pos = place.pos; // the first byte of the line in hand
	int in_use = *distinct;
	const NameKey seed = census->key; // the counts' stores cannot change it
	size_t counted = 0;
	size_t base = pos;     // the chunk's first byte
	uint64_t cr_last = 0;  // 1 when the byte before base is a CR of the line in hand
	while (base < len) {
		uint64_t odd;
		uint64_t breaks = chunk_masks<V>(block, base, len, &odd);
		if ((odd | cr_last) == 0) [[likely]] {
			// Every break a line feed, with no CR before it where the
			// scan finds CRs.
			for (; breaks != 0; breaks &= breaks - 1) {
				size_t end = base + static_cast<size_t>(first_set(breaks));
				size_t size = end - pos;
				if constexpr (!V::MASKS_CR)
					if (size != 0)
						size -= block[end - 1] == '\r';
				if (size == 0 || !count_line<V>(block + pos, size, seed, census, &in_use, overflow))
					goto stop;
				counted++;
				pos = end + 1;
			}
		} else {
			while (breaks != 0) {
				size_t end = base + static_cast<size_t>(first_set(breaks));
				if (end == pos) // an empty line, or one that starts with a NUL
					goto stop;
				size_t size = end - pos;
				if (block[end] == '\n') {
					size -= block[end - 1] == '\r';
				} else {
					// The name ends at the NUL; the line goes on to its
					// line feed, past any NULs after it, in this chunk or
					// the next.
					do {
						breaks &= breaks - 1;
						while (breaks == 0) {
							base += 64;
							if (base >= len)
								goto stop;
							breaks = chunk_masks<V>(block, base, len, &odd);
						}
						end = base + static_cast<size_t>(first_set(breaks));
					} while (block[end] != '\n');
				}
				if (size == 0 || !count_line<V>(block + pos, size, seed, census, &in_use, overflow))
					goto stop;
				counted++;
				pos = end + 1;
				breaks &= breaks - 1;
			}
		}
		cr_last = odd >> 63;
		base += 64;
	}
stop:
	restart_at(place, pos);
	*distinct = in_use;
	return counted;
}

// The kernels built over V.
template <KernelVector V>
constexpr Kernels kernels_of{next_names<V>, keys_of<V>, tally_key<V>, tally_lines<V>};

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
