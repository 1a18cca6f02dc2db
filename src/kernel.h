// SPDX-License-Identifier: ISC
// The per-line loops, written once over a vector type V. Each file isa_*.cpp
// defines V for one instruction set, is built with that set's flags, and
// includes this file to make its table of kernels. Everything here has
// internal linkage and leaves the standard library's templates alone, so
// that no copy built for a wider set can serve code that runs without it.
//
// V holds BYTES bytes, names V::Narrow, a vector type of at most KEY_READ
// bytes for names (V itself, where it is that narrow), and gives:
//   V::load(p)            BYTES bytes from p, unaligned
//   V::load_prefix(p, n)  the first n bytes from p, zeros after them; the
//                         bytes up to BYTES from p must be readable
//   V::store(p, v)        v's BYTES bytes to p
//   V::splat8(b), V::splat16(h)  every lane b, or every 16-bit lane h
//   V::first_of(a, b, n)  the first n bytes of a, then b's, for n <= BYTES
//   V::eq8(a, b)          a mask, bit k set when byte k of a and b are equal
//   V::eq16(a, b, w)      a mask of two vectors' 16-bit lanes: bit k set
//                         when lane k of a equals w's, bit BYTES / 2 + k
//                         when lane k of b does
//   V::any16(a, b, w)     whether eq16(a, b, w) is nonzero, found without
//                         putting the lanes in order
// A 16-bit lane is two bytes as they lie in memory.
#ifndef CENSUS_KERNEL_H
#define CENSUS_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "input.h"
#include "kernels.h"
#include "name_hash.h"
#include "species_table.h"

namespace {

// From byte 64 - n on: n bytes 0xff, then zeros; the mask that keeps the
// first n bytes of a load, for the sets that have no masked load.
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

// The smaller of a and b.
inline size_t smaller(size_t a, size_t b)
{
	return a < b ? a : b;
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

// The reader's place in its block, copied out of it so that the loops keep
// it in registers: the bytes block[pos, len) are unused, and bit k of breaks
// stands for block[base + k], a line feed or NUL not yet passed; end - base
// is at most 64.
struct Cursor {
	const char *block;
	size_t pos, len, base, end;
	uint64_t breaks;
};

// The reader's place.
inline Cursor cursor_of(const Input &in)
{
	return Cursor{in.block, in.pos, in.len, in.base, in.end, in.breaks};
}

// Puts the place the loops reached back into the reader.
inline void put_back(Input &in, const Cursor &at)
{
	in.pos = at.pos;
	in.base = at.base;
	in.end = at.end;
	in.breaks = at.breaks;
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
	at.end = from + smaller(held, 64);
}

// scan_chunk for the reader itself, on its general path.
template <class V>
void scan_input(Input &in, size_t from)
{
	Cursor at = cursor_of(in);
	scan_chunk<V>(at, from);
	put_back(in, at);
}

// The next line, if it lies whole in the block, ends in a line feed, is
// not empty and holds no NUL: its name, without a CR before the line feed,
// and the index of its line feed. Nothing is passed yet.
template <class V>
inline bool peek_line(Cursor &at, Name *name, size_t *lf)
{
	while (at.breaks == 0) {
		if (at.end == at.len)
			return false;
		scan_chunk<V>(at, at.end);
	}
	size_t next = at.base + static_cast<size_t>(first_set(at.breaks));
	if (at.block[next] != '\n' || next == at.pos)
		return false;
	size_t size = next - at.pos - (at.block[next - 1] == '\r');
	if (size == 0)
		return false;
	*name = Name{at.block + at.pos, size};
	*lf = next;
	return true;
}

// Passes the line that peek_line found, up to its line feed.
inline void pass_line(Cursor &at, size_t lf)
{
	at.breaks &= at.breaks - 1;
	at.pos = lf + 1;
}

// Takes up to most names, as peek_line finds them; returns how many.
template <class V>
size_t next_names(Input &in, Name *names, size_t most)
{
	Cursor at = cursor_of(in);
	size_t n = 0;
	size_t lf;
	while (n < most && peek_line<V>(at, &names[n], &lf)) {
		pass_line(at, lf);
		n++;
	}
	put_back(in, at);
	return n;
}

// Index of the first of fingerprint[from, n) equal to want, or n. The
// fingerprints past n may match too, stale ones: only a hit before n counts.
// Two compares a step, as the table pads its fingerprints for. A step asks
// only whether any lane matches; the one step where one does puts its
// lanes in order to say which.
template <class V>
inline int next_fingerprint(const uint16_t *fingerprint, int from, int n, uint16_t want)
{
	constexpr int LANES = V::BYTES / 2;
	static_assert(2 * LANES <= 2 * SCAN_BLOCK, "the table pads its fingerprints for two compares");
	const V wanted = V::splat16(want);
	for (int i = from; i < n; i += 2 * LANES) {
		V low = V::load(fingerprint + i);
		V high = V::load(fingerprint + i + LANES);
		if (V::any16(low, high, wanted)) {
			int at = i + first_set(V::eq16(low, high, wanted));
			return at < n ? at : n;
		}
	}
	return n;
}

// Sets the fingerprint of record i. The scan from the first record loads
// whole blocks of lanes, each at a multiple of its size: the block is
// stored whole, so that the next line's scan takes it from the store at
// once instead of waiting for a store of two bytes to reach the cache.
// The lanes past i are stale anyway; they get the same fingerprint.
template <class V>
inline void set_fingerprint(uint16_t *fingerprint, int i, uint16_t f)
{
	constexpr int LANES = V::BYTES / 2;
	uint16_t *block = fingerprint + (i - i % LANES);
	V::store(block, V::first_of(V::load(block), V::splat16(f), 2 * static_cast<size_t>(i % LANES)));
}

// A key as the kernels hold it, in registers: the name's zero-padded
// bytes in vectors of V's Narrow type, no wider than a key, and its hash.
// Records lie 40 bytes apart: a wider load would reach into the next one,
// and wait for a count just stored there.
template <class V>
struct Held {
	using N = typename V::Narrow;
	static_assert(N::BYTES <= KEY_READ, "a key's vectors cover it");
	static constexpr size_t PARTS = KEY_READ / N::BYTES;
	N part[PARTS];
	uint64_t hash;
};

// The key of a name shorter than LINE_SIZE bytes that has readable bytes
// after it up to KEY_READ from its first, under seed.
template <class V>
inline Held<V> hold(const char *name, size_t size, uint64_t seed)
{
	using N = typename V::Narrow;
	if (size >= LINE_SIZE) // leaves the hash only its paths for short names
		__builtin_unreachable();
	Held<V> key;
	for (size_t k = 0; k < Held<V>::PARTS; k++) {
		size_t from = k * N::BYTES;
		key.part[k] = N::load_prefix(name + from, size > from ? size - from : 0);
	}
	key.hash = hash_name(name, size, seed);
	return key;
}

// A key made elsewhere, as the kernels hold it.
template <class V>
inline Held<V> hold(const Key &key)
{
	using N = typename V::Narrow;
	Held<V> held;
	for (size_t k = 0; k < Held<V>::PARTS; k++)
		held.part[k] = N::load(key.bytes + k * N::BYTES);
	held.hash = key.hash;
	return held;
}

// The key itself.
template <class V>
inline Key key_of(const Held<V> &held)
{
	using N = typename V::Narrow;
	Key key;
	for (size_t k = 0; k < Held<V>::PARTS; k++)
		N::store(key.bytes + k * N::BYTES, held.part[k]);
	key.hash = held.hash;
	return key;
}

// The keys of those of n names short enough for the table, under seed.
template <class V>
[[gnu::flatten]] void keys_of(const Name *names, size_t n, Key *keys, uint64_t seed)
{
	for (size_t j = 0; j < n; j++)
		if (names[j].size < LINE_SIZE)
			keys[j] = key_of(hold<V>(names[j].bytes, names[j].size, seed));
}

// Whether the record holds the key's name. Both are zero padded past the
// name, so the first LINE_SIZE bytes decide, as strcmp would.
template <class V>
inline bool same_name(const Species &record, Held<V> key)
{
	using N = typename V::Narrow;
	uint64_t equal = 0;
	for (size_t k = 0; k < Held<V>::PARTS; k++)
		equal |= N::eq8(N::load(record.species_name + k * N::BYTES), key.part[k]) << (k * N::BYTES);
	const uint64_t name_bytes = (uint64_t{1} << LINE_SIZE) - 1;
	return (equal & name_bytes) == name_bytes;
}

// The fingerprint the scan compares: the high 16 bits of the hash.
template <class V>
inline uint16_t fingerprint_of(const Held<V> &key)
{
	return static_cast<uint16_t>(key.hash >> 48);
}

// The scan: the records in use from index 0 up; the first that holds the
// key's name, or -1.
template <class V>
inline int scan(Held<V> key, const Census *census, int distinct)
{
	uint16_t want = fingerprint_of(key);
	for (int i = next_fingerprint<V>(census->fingerprint, 0, distinct, want); i < distinct;
	     i = next_fingerprint<V>(census->fingerprint, i + 1, distinct, want))
		if (same_name<V>(census->species[i], key))
			return i;
	return -1;
}

// The scan for a key made elsewhere.
template <class V>
int find_key(const Key &key, const Census *census, int distinct)
{
	return scan<V>(hold<V>(key), census, distinct);
}

// The tally step: adds one to the record that holds the key's name, or
// takes the first record not in use for it; false, with nothing changed,
// when the name is new and the table is full.
template <class V>
inline bool tally_step(Held<V> key, Census *census, int *distinct)
{
	int i = scan<V>(key, census, *distinct);
	if (i >= 0) {
		census->species[i].tally++;
		return true;
	}
	if (*distinct == MAX_SPECIES)
		return false;
	Species *fresh = &census->species[*distinct];
	fresh->tally = 1;
	// The key's vectors go straight into the record: the name, its zeros
	// and the padding byte after them, all within the record's bytes.
	using N = typename V::Narrow;
	auto *name = reinterpret_cast<unsigned char *>(fresh) + offsetof(Species, species_name);
	for (size_t k = 0; k < Held<V>::PARTS; k++)
		N::store(name + k * N::BYTES, key.part[k]);
	set_fingerprint<V>(census->fingerprint, *distinct, fingerprint_of(key));
	++*distinct;
	return true;
}

// The tally step for a key made elsewhere.
template <class V>
bool tally_key(const Key &key, Census *census, int *distinct)
{
	return tally_step<V>(hold<V>(key), census, distinct);
}

// The next line, as peek_line finds it, if it is short enough for the
// table: its key under seed, and the index of its line feed.
template <class V>
inline bool peek_key(Cursor &at, uint64_t seed, Held<V> *key, size_t *lf)
{
	Name name;
	if (!peek_line<V>(at, &name, lf) || name.size >= LINE_SIZE)
		return false;
	*key = hold<V>(name.bytes, name.size, seed);
	return true;
}

// How one name is counted, within the table's limits: the reader's next
// line is split off on its break, its key made, the table scanned, the
// record counted. Takes lines until one the table cannot: too long, new to
// a full table, or one the reader's general path must take; returns how
// many it counted. Each line's key is made before the line ahead of it is
// counted, so that the hash and the scan, each a chain of its own, run
// side by side.
template <class V>
[[gnu::flatten]] size_t tally_lines(Input &in, Census *census, int *distinct)
{
	Cursor at = cursor_of(in);
	int in_use = *distinct;
	const uint64_t seed = census->seed; // the counts' stores cannot change it
	size_t counted = 0;
	Held<V> key;
	size_t lf;
	if (peek_key<V>(at, seed, &key, &lf)) {
		for (;;) {
			Cursor after = at;
			pass_line(after, lf);
			Held<V> next_key;
			size_t next_lf;
			bool more = peek_key<V>(after, seed, &next_key, &next_lf);
			if (!tally_step<V>(key, census, &in_use))
				break;
			at = after;
			counted++;
			if (!more) // the next key was never made
				break;
			key = next_key;
			lf = next_lf;
		}
	}
	put_back(in, at);
	*distinct = in_use;
	return counted;
}

// Counts names in the table, in order, up to the first that is too long for
// it or new to a full one; returns how many it counted.
template <class V>
[[gnu::flatten]] size_t tally_names(const Name *names, size_t n, Census *census, int *distinct)
{
	const uint64_t seed = census->seed;
	size_t i = 0;
	while (i < n && names[i].size < LINE_SIZE && tally_step<V>(hold<V>(names[i].bytes, names[i].size, seed), census, distinct))
		i++;
	return i;
}

// The kernels built over V.
template <class V>
constexpr Kernels kernels_over()
{
	return Kernels{breaks_of<V>, scan_input<V>, next_names<V>, next_fingerprint<V>, keys_of<V>,
		       find_key<V>, tally_key<V>, tally_lines<V>, tally_names<V>};
}

} // namespace

#endif
