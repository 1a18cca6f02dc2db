// SPDX-License-Identifier: ISC
// The kernels with NEON, arm64's vectors: sixteen bytes a vector. NEON has
// no byte mask, so each lane keeps one bit of its own weight and pairwise
// sums gather them.
#include <arm_neon.h>

#include "census/kernels/tally_loops.h"

namespace {

// Bit k of byte k of a half; the same for the other half.
const uint8_t WEIGHTS[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

struct V {
	static constexpr int BYTES = 16;
	static constexpr bool MASKS_CR = true;
	uint8x16_t v;

	static V load(const void *p) { return V{vld1q_u8(static_cast<const uint8_t *>(p))}; }
	static V load_prefix(const char *p, size_t n) { return V{vandq_u8(load(p).v, load(keep_first(n < 16 ? n : 16)).v)}; }
	static void store(void *p, V x) { vst1q_u8(static_cast<uint8_t *>(p), x.v); }
	static V splat8(unsigned char c) { return V{vdupq_n_u8(c)}; }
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
	static uint64_t hash(const V *, const char *name, size_t size, const HashSecret &secret)
	{
		return hash_name(name, size, secret.seed);
	}
};

} // namespace

// Every arm64 machine has NEON.
INSTRUCTION_SET(neon, true);
