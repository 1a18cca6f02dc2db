// SPDX-License-Identifier: ISC
// The kernels with AVX2: thirty-two bytes a vector, and the AES hash.
#include <immintrin.h>

#include "census/kernels/aes_hash.h"
#include "census/kernels/kernel.h"

namespace {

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
	static uint64_t hash(const V *key, const char *, size_t, const NameKey &run_key)
	{
		return aes_hash(_mm256_castsi256_si128(key->v), _mm256_extracti128_si256(key->v, 1), run_key);
	}
};

} // namespace

// AVX2, and AES for the hash.
INSTRUCTION_SET(avx2, __builtin_cpu_supports("avx2") && __builtin_cpu_supports("aes"));
