// SPDX-License-Identifier: ISC
// The kernels with SSE2: sixteen bytes a vector, x86's baseline.
#include <immintrin.h>

#include "census/kernels/tally_loops.h"

namespace {

struct V {
	static constexpr int BYTES = 16;
	static constexpr bool MASKS_CR = true;
	__m128i v;

	static V load(const void *p) { return V{_mm_loadu_si128(static_cast<const __m128i *>(p))}; }
	static V load_prefix(const char *p, size_t n)
	{
		return V{_mm_and_si128(load(p).v, load(keep_first(n < 16 ? n : 16)).v)};
	}
	static void store(void *p, V x) { _mm_storeu_si128(static_cast<__m128i *>(p), x.v); }
	static V splat8(unsigned char c) { return V{_mm_set1_epi8(static_cast<char>(c))}; }
	static uint64_t eq8(V a, V b) { return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a.v, b.v))); }
	static uint64_t hash(const V *, const char *name, size_t size, const HashSecret &secret)
	{
		return hash_name(name, size, secret.seed);
	}
};

} // namespace

// Every 64-bit x86 CPU has SSE2; a 32-bit one may not.
INSTRUCTION_SET(sse2, __builtin_cpu_supports("sse2"));
