// SPDX-License-Identifier: ISC
// The kernels in portable C++: a vector of sixteen bytes in two 64-bit
// words, what every machine without a set of its own runs.
#include <cstring>

#include "census/kernels/tally_loops.h"
#include "common/bytes.h"

namespace {

// Stores a word of little_endian_word's order at p.
void store_word(void *p, uint64_t x)
{
	unsigned char b[8];
	for (int k = 0; k < 8; k++)
		b[k] = static_cast<unsigned char>(x >> 8 * k);
	std::memcpy(p, b, 8);
}

// Bit k set when byte k of x is zero: the top bits of zero_bytes gathered
// into the low eight by a product of distinct powers of two.
uint64_t zero_mask(uint64_t x)
{
	return ((zero_bytes(x) >> 7) * 0x0102040810204080u) >> 56;
}

// Sixteen bytes in two words, as two words side by side keep two chains
// of the compare going at once.
struct V {
	static constexpr int BYTES = 16;
	static constexpr bool MASKS_CR = false;
	uint64_t low, high;

	static V load(const void *p)
	{
		const auto *bytes = static_cast<const unsigned char *>(p);
		return V{little_endian_word(bytes), little_endian_word(bytes + 8)};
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

	static uint64_t eq8(V a, V b) { return zero_mask(a.low ^ b.low) | zero_mask(a.high ^ b.high) << 8; }

	static uint64_t hash(const V *, const char *name, size_t size, const HashSecret &secret)
	{
		return hash_name(name, size, secret.seed);
	}
};

} // namespace

// Every machine runs the portable kernels.
INSTRUCTION_SET(plain, true);
