// SPDX-License-Identifier: ISC
// The hash of a table key with x86's AES instructions, for the instruction
// sets that have them: each half of the zero-padded name whitened by a
// round key of its own and put through two rounds, the two joined and put
// through one more, so that every bit of the result depends on every byte.
// After one round a change of one byte stays in four, and changes in the
// two halves could cancel where they are joined; after two they cannot.
// Three rounds deep and a few instructions, against XXH3's multiplies and
// its branches on the name's length.
#ifndef CENSUS_AES_HASH_H
#define CENSUS_AES_HASH_H

#include <cstdint>
#include <immintrin.h>

#include "census/name_hash.h"

// The hash of the 32 bytes lo, hi under key.
static inline uint64_t aes_hash(__m128i lo, __m128i hi, const NameKey &key)
{
	const __m128i k0 = _mm_load_si128(reinterpret_cast<const __m128i *>(key.round[0]));
	const __m128i k1 = _mm_load_si128(reinterpret_cast<const __m128i *>(key.round[1]));
	const __m128i k2 = _mm_load_si128(reinterpret_cast<const __m128i *>(key.round[2]));
	const __m128i k3 = _mm_load_si128(reinterpret_cast<const __m128i *>(key.round[3]));
	__m128i a = _mm_aesenc_si128(_mm_aesenc_si128(_mm_xor_si128(lo, k0), k1), k2);
	__m128i b = _mm_aesenc_si128(_mm_aesenc_si128(_mm_xor_si128(hi, k3), k2), k1);
	uint64_t hash; // a store, as 32-bit code has no move of 64 bits to a register
	_mm_storel_epi64(reinterpret_cast<__m128i *>(&hash), _mm_aesenc_si128(_mm_xor_si128(a, b), k0));
	return hash;
}

#endif
