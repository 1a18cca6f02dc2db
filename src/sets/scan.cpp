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
	// Each d of the vectors passed adds 1 to its lane, a byte: a
	// subtraction of the comparison's -1 a vector, as SSE2 has no
	// population count. The lanes are summed into n at the hit, and before
	// a lane can wrap: MOST bytes of pairs, with the first vector and one
	// after the pairs 254 vectors. The ds of the hit's vector before it,
	// most often none or one, are counted bit by bit.
	constexpr size_t MOST = size_t{252} * 16;
	const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
	const __m128i zero = _mm_setzero_si128();
	auto sum = [&](__m128i lanes) {
		__m128i sums = _mm_sad_epu8(lanes, zero);
		n += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
	};
	auto found = [&](__m128i ds, unsigned mask) {
		for (unsigned before = static_cast<unsigned>(_mm_movemask_epi8(ds)) & (mask ^ (mask - 1)) >> 1; before != 0;
			before &= before - 1)
			n++;
		*tally += n;
		return k + static_cast<size_t>(std::countr_zero(mask));
	};
	// Bytes subtracted lane by lane, in the compiler's vector arithmetic.
	using Bytes = unsigned char __attribute__((vector_size(16)));
	auto minus = [](__m128i lanes, __m128i ds) { return __m128i((Bytes)lanes - (Bytes)ds); };
	auto compare = [&](__m128i v) {
		return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
	};
	// Most searches end in their first vector: it needs no lanes.
	__m128i lanes = zero;
	if (k + 16 <= len) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + k));
		__m128i ds = _mm_cmpeq_epi8(v, vd);
		if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(compare(v))); mask != 0)
			return found(ds, mask);
		lanes = minus(lanes, ds);
		k += 16;
	}
	// Past it, two vectors a turn, their hits tested at once; the two that
	// hold one are searched again one by one below.
	while (k + 32 <= len) {
		bool hit = false;
		for (size_t stop = len - k > MOST ? k + MOST : len; k + 32 <= stop; k += 32) {
			__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + k));
			__m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + k + 16));
			if ((hit = _mm_movemask_epi8(_mm_or_si128(compare(v), compare(w))) != 0))
				break;
			lanes = minus(minus(lanes, _mm_cmpeq_epi8(v, vd)), _mm_cmpeq_epi8(w, vd));
		}
		if (hit || k + 32 > len)
			break;
		sum(lanes);
		lanes = zero;
	}
	for (; k + 16 <= len; k += 16) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + k));
		__m128i ds = _mm_cmpeq_epi8(v, vd);
		if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(compare(v))); mask != 0) {
			sum(lanes);
			return found(ds, mask);
		}
		lanes = minus(lanes, ds);
	}
	sum(lanes);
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
