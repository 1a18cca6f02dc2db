// SPDX-License-Identifier: ISC
// The kernels in portable C++: a vector of sixteen bytes in two 64-bit
// words, what every machine without a set of its own runs.
#include <cstring>

#include "kernel.h"

namespace {

constexpr uint64_t ONES = 0x0101010101010101u;  // 1 in every byte
constexpr uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fu;  // all but each byte's top bit
constexpr uint64_t LOW15 = 0x7fff7fff7fff7fffu; // all but each 16-bit lane's top bit
constexpr uint64_t LANE_ONES = 0x0001000100010001u; // 1 in every 16-bit lane

// The eight bytes at p, byte k of memory in bits 8k to 8k + 7 on every
// machine.
uint64_t load_word(const void *p)
{
	unsigned char b[8];
	std::memcpy(b, p, 8);
	uint64_t x = 0;
	for (int k = 7; k >= 0; k--)
		x = x << 8 | b[k];
	return x;
}

// Stores a word of load_word's order at p.
void store_word(void *p, uint64_t x)
{
	unsigned char b[8];
	for (int k = 0; k < 8; k++)
		b[k] = static_cast<unsigned char>(x >> 8 * k);
	std::memcpy(p, b, 8);
}

// Bit k set when byte k of x is zero: the top bit of each byte whose bits
// are all zero, exact, with no borrow from one byte into the next, then
// gathered into the low eight by a product of distinct powers of two.
uint64_t zero_bytes(uint64_t x)
{
	uint64_t zero = ~(((x & LOW7) + LOW7) | x | LOW7);
	return ((zero >> 7) * 0x0102040810204080u) >> 56;
}

// The same with 16-bit lanes: bit k set when lane k of x is zero.
uint64_t zero_lanes(uint64_t x)
{
	uint64_t zero = ~(((x & LOW15) + LOW15) | x | LOW15);
	return ((zero >> 15) * 0x0001000200040008u) >> 48;
}

// Nonzero when some 16-bit lane of x is zero: the top bit of such a lane
// is set. The borrow may set the bits of lanes above a zero one too, so it
// says only whether, not which; it is cheap, and most steps of the scan
// match nothing.
uint64_t zero_lane_sign(uint64_t x)
{
	return (x - LANE_ONES) & ~x & ~LOW15;
}

// Sixteen bytes in two words, as two words side by side keep two chains
// of the compare going at once.
struct V {
	static constexpr int BYTES = 16;
	using Narrow = V;
	uint64_t low, high;

	static V load(const void *p)
	{
		const auto *bytes = static_cast<const unsigned char *>(p);
		return V{load_word(bytes), load_word(bytes + 8)};
	}

	static V load_prefix(const char *p, size_t n)
	{
		V keep = load(keep_first(n < 16 ? n : 16));
		V bytes = load(p);
		return V{bytes.low & keep.low, bytes.high & keep.high};
	}

	static void store(void *p, V v)
	{
		auto *bytes = static_cast<unsigned char *>(p);
		store_word(bytes, v.low);
		store_word(bytes + 8, v.high);
	}

	static V splat8(unsigned char c) { return V{ONES * c, ONES * c}; }

	static V first_of(V a, V b, size_t n)
	{
		V keep = load(keep_first(n));
		return V{(a.low & keep.low) | (b.low & ~keep.low), (a.high & keep.high) | (b.high & ~keep.high)};
	}

	static V splat16(uint16_t h)
	{
		unsigned char b[2];
		std::memcpy(b, &h, 2);
		uint64_t x = 0x0001000100010001u * (b[0] | static_cast<uint64_t>(b[1]) << 8);
		return V{x, x};
	}

	static uint64_t eq8(V a, V b) { return zero_bytes(a.low ^ b.low) | zero_bytes(a.high ^ b.high) << 8; }

	static bool any16(V a, V b, V w)
	{
		return (zero_lane_sign(a.low ^ w.low) | zero_lane_sign(a.high ^ w.high) | zero_lane_sign(b.low ^ w.low) |
			zero_lane_sign(b.high ^ w.high)) != 0;
	}

	static uint64_t eq16(V a, V b, V w)
	{
		uint64_t lanes[4] = {a.low ^ w.low, a.high ^ w.high, b.low ^ w.low, b.high ^ w.high};
		uint64_t mask = 0;
		for (int k = 0; k < 4; k++)
			mask |= zero_lanes(lanes[k]) << 4 * k;
		return mask;
	}
};

} // namespace

extern const Kernels PLAIN_KERNELS = kernels_over<V>();
