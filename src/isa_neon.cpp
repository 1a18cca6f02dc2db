// SPDX-License-Identifier: ISC
// The kernels with NEON, arm64's vectors: sixteen bytes a vector. NEON has
// no byte mask, so each lane keeps one bit of its own weight and pairwise
// sums gather them.
#include <arm_neon.h>

#include "kernel.h"

namespace {

// Bit k of byte k of a half; the same for the other half.
const uint8_t WEIGHTS[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

struct V {
	static constexpr int BYTES = 16;
	using Narrow = V;
	uint8x16_t v;

	static V load(const void *p) { return V{vld1q_u8(static_cast<const uint8_t *>(p))}; }
	static V load_prefix(const char *p, size_t n) { return V{vandq_u8(load(p).v, load(keep_first(n < 16 ? n : 16)).v)}; }
	static void store(void *p, V x) { vst1q_u8(static_cast<uint8_t *>(p), x.v); }
	static V splat8(unsigned char c) { return V{vdupq_n_u8(c)}; }
	static V splat16(uint16_t h) { return V{vreinterpretq_u8_u16(vdupq_n_u16(h))}; }
	static V first_of(V a, V b, size_t n) { return V{vbslq_u8(load(keep_first(n)).v, a.v, b.v)}; }
	// Bit k set when byte k of a lane mask is all ones.
	static uint64_t mask_of(uint8x16_t lanes)
	{
		uint8x16_t bits = vandq_u8(lanes, vld1q_u8(WEIGHTS));
		uint8x8_t sums = vpadd_u8(vget_low_u8(bits), vget_high_u8(bits));
		sums = vpadd_u8(sums, sums);
		sums = vpadd_u8(sums, sums);
		return vget_lane_u8(sums, 0) | static_cast<uint64_t>(vget_lane_u8(sums, 1)) << 8;
	}
	static uint64_t eq8(V a, V b) { return mask_of(vceqq_u8(a.v, b.v)); }
	// Any lane of the two compares set, read as two words.
	static bool any16(V a, V b, V w)
	{
		uint16x8_t want = vreinterpretq_u16_u8(w.v);
		uint16x8_t either = vorrq_u16(vceqq_u16(vreinterpretq_u16_u8(a.v), want), vceqq_u16(vreinterpretq_u16_u8(b.v), want));
		uint64x2_t words = vreinterpretq_u64_u16(either);
		return (vgetq_lane_u64(words, 0) | vgetq_lane_u64(words, 1)) != 0;
	}
	// Each lane's compare narrowed to a byte, a's then b's.
	static uint64_t eq16(V a, V b, V w)
	{
		uint16x8_t want = vreinterpretq_u16_u8(w.v);
		uint8x8_t low = vmovn_u16(vceqq_u16(vreinterpretq_u16_u8(a.v), want));
		uint8x8_t high = vmovn_u16(vceqq_u16(vreinterpretq_u16_u8(b.v), want));
		return mask_of(vcombine_u8(low, high));
	}
};

} // namespace

extern const Kernels NEON_KERNELS = kernels_over<V>();
