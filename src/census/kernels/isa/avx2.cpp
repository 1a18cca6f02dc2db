// SPDX-License-Identifier: ISC
// The kernels with AVX2: thirty-two bytes a vector, and the AES hash.
#include <immintrin.h>

#include "census/kernels/tally_loops.h"

namespace {

// The hash of a table key with x86's AES instructions, the 32 bytes lo,
// hi under secret: each half of the zero-padded name whitened by a round
// key of its own and put through two rounds, the two joined and put
// through one more, so that every bit of the result depends on every byte.
// After one round a change of one byte stays in four, and changes in the
// two halves could cancel where they are joined; after two they cannot.
// Three rounds deep and a few instructions, against XXH3's multiplies and
// its branches on the name's length.
inline uint64_t aes_hash(__m128i lo, __m128i hi, const HashSecret &secret)
{
	const __m128i k0 = _mm_load_si128(reinterpret_cast<const __m128i *>(secret.round[0]));
	const __m128i k1 = _mm_load_si128(reinterpret_cast<const __m128i *>(secret.round[1]));
	const __m128i k2 = _mm_load_si128(reinterpret_cast<const __m128i *>(secret.round[2]));
	const __m128i k3 = _mm_load_si128(reinterpret_cast<const __m128i *>(secret.round[3]));
	__m128i a = _mm_aesenc_si128(_mm_aesenc_si128(_mm_xor_si128(lo, k0), k1), k2);
	__m128i b = _mm_aesenc_si128(_mm_aesenc_si128(_mm_xor_si128(hi, k3), k2), k1);
	uint64_t hash; // a store, as 32-bit code has no move of 64 bits to a register
	_mm_storel_epi64(reinterpret_cast<__m128i *>(&hash), _mm_aesenc_si128(_mm_xor_si128(a, b), k0));
	return hash;
}

struct V {
	static constexpr int BYTES = 32;
	static constexpr bool MASKS_CR = true;
	__m256i v;

	static V load(const void *p) { return V{_mm256_loadu_si256(static_cast<const __m256i *>(p))}; }
	static V load_prefix(const char *p, size_t n)
	{
		return V{_mm256_and_si256(load(p).v, load(keep_first(n < 32 ? n : 32)).v)};
	}
	static void store(void *p, V x) { _mm256_storeu_si256(static_cast<__m256i *>(p), x.v); }
	static V splat8(unsigned char c) { return V{_mm256_set1_epi8(static_cast<char>(c))}; }
	static uint64_t eq8(V a, V b)
	{
		return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a.v, b.v)));
	}
	static uint64_t hash(const V *key, const char *, size_t, const HashSecret &secret)
	{
		return aes_hash(_mm256_castsi256_si128(key->v), _mm256_extracti128_si256(key->v, 1), secret);
	}
};

} // namespace

// AVX2, and AES for the hash.
INSTRUCTION_SET(avx2, __builtin_cpu_supports("avx2") && __builtin_cpu_supports("aes"));
