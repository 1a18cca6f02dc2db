// SPDX-License-Identifier: ISC
// The kernels with AVX2: thirty-two bytes a vector.
#include <immintrin.h>

#include "kernel.h"

namespace {

struct V {
	static constexpr int BYTES = 32;
	using Narrow = V;
	__m256i v;

	static V load(const void *p) { return V{_mm256_loadu_si256(static_cast<const __m256i *>(p))}; }
	static V load_prefix(const char *p, size_t n)
	{
		return V{_mm256_and_si256(load(p).v, load(keep_first(n < 32 ? n : 32)).v)};
	}
	static void store(void *p, V x) { _mm256_storeu_si256(static_cast<__m256i *>(p), x.v); }
	static V splat8(unsigned char c) { return V{_mm256_set1_epi8(static_cast<char>(c))}; }
	static V splat16(uint16_t h) { return V{_mm256_set1_epi16(static_cast<short>(h))}; }
	static V first_of(V a, V b, size_t n) { return V{_mm256_blendv_epi8(b.v, a.v, load(keep_first(n)).v)}; }
	static uint64_t eq8(V a, V b)
	{
		return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a.v, b.v)));
	}
	static bool any16(V a, V b, V w)
	{
		return _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi16(a.v, w.v), _mm256_cmpeq_epi16(b.v, w.v))) != 0;
	}
	// Packing works within each half of the register, so the permute puts
	// the lanes' bytes back in order.
	static uint64_t eq16(V a, V b, V w)
	{
		__m256i packed = _mm256_packs_epi16(_mm256_cmpeq_epi16(a.v, w.v), _mm256_cmpeq_epi16(b.v, w.v));
		return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, 0xd8)));
	}
};

} // namespace

extern const Kernels AVX2_KERNELS = kernels_over<V>();
