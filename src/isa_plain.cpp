// SPDX-License-Identifier: ISC
// The kernels in portable C++: a vector of eight bytes in a 64-bit word,
// what every machine without a set of its own runs.
#include <cstring>

#include "kernel.h"

namespace {

constexpr uint64_t ONES = 0x0101010101010101u;  // 1 in every byte
constexpr uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fu;  // all but each byte's top bit
constexpr uint64_t LOW15 = 0x7fff7fff7fff7fffu; // all but each 16-bit lane's top bit

// Eight bytes, byte k of memory in bits 8k to 8k + 7 on every machine.
struct V {
	static constexpr int BYTES = 8;
	using Narrow = V;
	uint64_t bits;

	static V load(const void *p)
	{
		unsigned char b[8];
		std::memcpy(b, p, 8);
		uint64_t x = 0;
		for (int k = 7; k >= 0; k--)
			x = x << 8 | b[k];
		return V{x};
	}

	static V load_prefix(const char *p, size_t n)
	{
		return V{load(p).bits & load(keep_first(n < 8 ? n : 8)).bits};
	}

	static void store(void *p, V v)
	{
		unsigned char b[8];
		for (int k = 0; k < 8; k++)
			b[k] = static_cast<unsigned char>(v.bits >> 8 * k);
		std::memcpy(p, b, 8);
	}

	static V splat8(unsigned char c) { return V{ONES * c}; }

	static V splat16(uint16_t h)
	{
		unsigned char b[2];
		std::memcpy(b, &h, 2);
		return V{0x0001000100010001u * (b[0] | static_cast<uint64_t>(b[1]) << 8)};
	}

	// The top bit of each byte whose bits are all zero: exact, with no
	// borrow from one byte into the next. Then the top bits gathered into
	// the low eight: a product of distinct powers of two, with no carries.
	static uint64_t eq8(V a, V b)
	{
		uint64_t t = a.bits ^ b.bits;
		uint64_t zero = ~(((t & LOW7) + LOW7) | t | LOW7);
		return ((zero >> 7) * 0x0102040810204080u) >> 56;
	}

	// The same with 16-bit lanes.
	static uint64_t eq16(V a, V b)
	{
		uint64_t t = a.bits ^ b.bits;
		uint64_t zero = ~(((t & LOW15) + LOW15) | t | LOW15);
		return ((zero >> 15) * 0x0001000200040008u) >> 48;
	}
};

} // namespace

extern const Kernels PLAIN_KERNELS = kernels_over<V>();
