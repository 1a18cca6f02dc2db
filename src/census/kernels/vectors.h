// SPDX-License-Identifier: ISC
// What the kernels need of an instruction set's vector type V, so that a
// new set's file is checked against it before any loop is built over it:
// LineVector for the line loop (line_loop.h), its compares and no more, so
// that splitting lines knows nothing of the table or the hash; KernelVector
// for the tally loops (tally_loops.h), which also key names. And the mask
// with which a V loads the first bytes of a name.
//
// Everything here that makes code has internal linkage, as in the other
// kernel headers: a copy built for a wider instruction set stays in its
// file.
#ifndef CENSUS_KERNELS_VECTORS_H
#define CENSUS_KERNELS_VECTORS_H

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "census/name_hash.h"
#include "census/species_table.h"

// V holds BYTES bytes, a whole number of them to a chunk of 64.
template <class V>
concept LineVector = requires(const void *from, unsigned char byte, V v) {
	requires 64 % V::BYTES == 0;
	// Whether the scan of a chunk finds its CRs, or each line tests its
	// last byte: a compare of V's costs less than the tests of the
	// chunk's lines, or more.
	{ V::MASKS_CR } -> std::convertible_to<bool>;
	// BYTES bytes, unaligned.
	{ V::load(from) } -> std::same_as<V>;
	// Every byte the same.
	{ V::splat8(byte) } -> std::same_as<V>;
	// A mask, bit k set when byte k of the two is equal.
	{ V::eq8(v, v) } -> std::same_as<uint64_t>;
};

// A vector the line loop can scan with, which also keys names: a table
// key is KEY_READ bytes of whole vectors.
template <class V>
concept KernelVector = LineVector<V> && requires(void *to, const char *name, size_t size, V v, const V *key,
						 const HashSecret &secret) {
	requires V::BYTES <= static_cast<int>(KEY_READ) && KEY_READ % V::BYTES == 0;
	// The first size bytes, zeros after them; the bytes up to BYTES from
	// name must be readable.
	{ V::load_prefix(name, size) } -> std::same_as<V>;
	V::store(to, v);
	// The hash of a name of size bytes, whose zero-padded bytes are the
	// vectors at key.
	{ V::hash(key, name, size, secret) } -> std::same_as<uint64_t>;
};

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

} // namespace

#endif
