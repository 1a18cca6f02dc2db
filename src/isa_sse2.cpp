// SPDX-License-Identifier: ISC
// The kernels with SSE2: sixteen bytes a vector, x86's baseline.
#include <immintrin.h>

#include "kernel.h"

namespace {

struct V {
	static constexpr int BYTES = 16;
	using Narrow = V;
	__m128i v;

	static V load(const void *p) { return V{_mm_loadu_si128(static_cast<const __m128i *>(p))}; }
	static V load_prefix(const char *p, size_t n)
	{
		// All sixteen bytes at p are read whatever n is, so they must be readable; the mask then
		// zeroes those from n on.
		return V{_mm_and_si128(load(p).v, load(keep_first(n < 16 ? n : 16)).v)};
	}
	static void store(void *p, V x) { _mm_storeu_si128(static_cast<__m128i *>(p), x.v); }
	static V splat8(unsigned char c) { return V{_mm_set1_epi8(static_cast<char>(c))}; }
	static V splat16(uint16_t h) { return V{_mm_set1_epi16(static_cast<short>(h))}; }
	static V first_of(V a, V b, size_t n)
	{
		__m128i keep = load(keep_first(n)).v;
		// SSE2 has no byte blend, so two masked halves are joined: with n = 3, bytes 0 to 2 come
		// from a, the rest from b.
		return V{_mm_or_si128(_mm_and_si128(keep, a.v), _mm_andnot_si128(keep, b.v))};
	}
	static uint64_t eq8(V a, V b) { return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a.v, b.v))); }
	static bool any16(V a, V b, V w)
	{
		return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a.v, w.v), _mm_cmpeq_epi16(b.v, w.v))) != 0;
	}
	static uint64_t eq16(V a, V b, V w)
	{
		// Signed saturation turns a lane of -1 into 0xff and 0 into 0, a's eight lanes first: a
		// match in b's lane 2 sets bit 10.
		__m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a.v, w.v), _mm_cmpeq_epi16(b.v, w.v));
		return static_cast<unsigned>(_mm_movemask_epi8(packed));
	}
};

} // namespace

extern const Kernels SSE2_KERNELS = kernels_over<V>();
