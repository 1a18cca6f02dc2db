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

size_t memchr3_tally(const char *bytes, size_t from, size_t len, char a, char b, char c, char d, size_t *tally)
{
	size_t k = from, n = 0;
#if defined(__SSE2__)
	// Each d adds 1 to its lane, a byte, which is summed into n before it
	// can wrap: a subtraction of the comparison's -1 a vector, and no
	// population count, which SSE2 lacks.
	const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
	const __m128i zero = _mm_setzero_si128();
	__m128i lanes = zero;
	unsigned rounds = 0;
	auto sum_lanes = [&] {
		__m128i sums = _mm_sad_epu8(lanes, zero);
		n += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
		lanes = zero;
		rounds = 0;
	};
	for (; k + 16 <= len; k += 16) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + k));
		__m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
		__m128i ds = _mm_cmpeq_epi8(v, vd);
		if (int mask = _mm_movemask_epi8(hit); mask != 0) {
			unsigned at = static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(mask)));
			unsigned before = static_cast<unsigned>(_mm_movemask_epi8(ds)) & ((1u << at) - 1);
			sum_lanes();
			*tally += n + static_cast<size_t>(std::popcount(before));
			return k + at;
		}
		lanes = _mm_sub_epi8(lanes, ds);
		if (++rounds == 255)
			sum_lanes();
	}
	sum_lanes();
#endif
	for (; k + 8 <= len; k += 8) {
		uint64_t word = little_endian_word(bytes + k);
		uint64_t ds = bytes_equal(word, d);
		if (uint64_t hits = bytes_equal(word, a) | bytes_equal(word, b) | bytes_equal(word, c); hits != 0) {
			size_t at = first_flagged(hits);
			*tally += n + static_cast<size_t>(std::popcount(ds & ((uint64_t{1} << (8 * at)) - 1)));
			return k + at;
		}
		n += static_cast<size_t>(std::popcount(ds));
	}
	for (; k < len && bytes[k] != a && bytes[k] != b && bytes[k] != c; k++)
		n += bytes[k] == d;
	*tally += n;
	return k;
}
