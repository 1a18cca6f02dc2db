// SPDX-License-Identifier: ISC
// A search for any of three bytes: sixteen at a time with SSE2, eight at
// a time in a 64-bit word (SWAR) elsewhere, then byte by byte.
#include "sets/scan.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/bytes.h"

size_t memchr3(const char *bytes, size_t from, size_t len, char a, char b, char c)
{
	size_t k = from;
#if defined(__SSE2__)
	// Every x86-64 has the instructions.
	const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
	for (; k + 16 <= len; k += 16) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + k));
		__m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
		if (int mask = _mm_movemask_epi8(hit); mask != 0)
			return k + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
	}
#endif
	for (; k + 8 <= len; k += 8) {
		uint64_t word = little_endian_word(bytes + k);
		if (uint64_t hits = bytes_equal(word, a) | bytes_equal(word, b) | bytes_equal(word, c); hits != 0)
			return k + first_flagged(hits);
	}
	while (k < len && bytes[k] != a && bytes[k] != b && bytes[k] != c)
		k++;
	return k;
}
