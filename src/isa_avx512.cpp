// SPDX-License-Identifier: ISC
// The kernels with AVX-512: sixty-four bytes a vector, compares straight
// into mask registers and loads under a mask, and the AES hash.
#include <immintrin.h>

#include "aes_hash.h"
#include "kernel.h"

namespace {

// Thirty-two bytes, for names, with AVX-512's masks.
struct V32 {
	static constexpr int BYTES = 32;
	__m256i v;

	static V32 load(const void *p) { return V32{_mm256_loadu_si256(static_cast<const __m256i *>(p))}; }
	static V32 load_prefix(const char *p, size_t n)
	{
		return V32{_mm256_maskz_loadu_epi8(n >= 32 ? ~__mmask32{0} : (__mmask32{1} << n) - 1, p)};
	}
	static void store(void *p, V32 x) { _mm256_storeu_si256(static_cast<__m256i *>(p), x.v); }
	static uint64_t eq8(V32 a, V32 b) { return _mm256_cmpeq_epi8_mask(a.v, b.v); }
};

struct V {
	static constexpr int BYTES = 64;
	using Narrow = V32;
	__m512i v;

	static V load(const void *p) { return V{_mm512_loadu_si512(p)}; }
	static V splat8(unsigned char c) { return V{_mm512_set1_epi8(static_cast<char>(c))}; }
	static uint64_t eq8(V a, V b) { return _mm512_cmpeq_epi8_mask(a.v, b.v); }
	static uint64_t hash(const V32 *key, const char *, size_t, const NameKey &seed)
	{
		return aes_hash(_mm256_castsi256_si128(key->v), _mm256_extracti128_si256(key->v, 1), seed);
	}
};

} // namespace

extern const Kernels AVX512_KERNELS = kernels_over<V>();
extern const Probes AVX512_PROBES = probes_over<V>();
