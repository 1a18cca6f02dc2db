// SPDX-License-Identifier: ISC
// What the line rule's loop (lines.h) needs of an instruction set's vector
// type V: its compares, and no more, so that the reader's side of the rule
// knows nothing of the table or the hash.
#ifndef CENSUS_LINE_VECTOR_H
#define CENSUS_LINE_VECTOR_H

#include <concepts>
#include <cstdint>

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

#endif
