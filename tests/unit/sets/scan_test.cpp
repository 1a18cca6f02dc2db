// SPDX-License-Identifier: ISC
// Unit tests for census-sets's byte search, against a loop a byte at a
// time: every start and length up to past two vectors, with bytes around
// the wanted ones that a borrow or a sign could mistake for them.
#include <gtest/gtest.h>

#include <string>

#include "sets/scan.h"

namespace {

size_t slow_find(const std::string &bytes, size_t from, char a, char b, char c, char d = '\0', size_t *tally = nullptr)
{
	size_t k = from;
	for (; k < bytes.size() && bytes[k] != a && bytes[k] != b && bytes[k] != c; k++)
		if (tally != nullptr)
			*tally += bytes[k] == d;
	return k;
}

TEST(SetsScan, FindsTheFirstOfThreeBytes)
{
	const std::string fillers[] = {std::string(1, 'x'), std::string(1, '\0'), "\x80", "\xff", ",", "-", "\x0b"};
	for (const std::string &filler : fillers)
		for (size_t len = 0; len <= 40; len++)
			for (size_t hit = 0; hit <= len; hit++) {
				std::string bytes;
				for (size_t k = 0; k < len; k++)
					bytes += filler;
				// A hit, then a second of another wanted byte, where there is room.
				if (hit < len)
					bytes[hit] = "\n\r,"[hit % 3];
				if (hit + 1 < len)
					bytes[hit + 1] = '\n';
				for (size_t from : {size_t{0}, size_t{1}, size_t{7}, size_t{9}}) {
					if (from > len)
						continue;
					SCOPED_TRACE("filler " + std::to_string(static_cast<unsigned char>(filler[0])) + ", length " +
						std::to_string(len) + ", hit " + std::to_string(hit) + ", from " + std::to_string(from));
					EXPECT_EQ(memchr3(bytes.data(), from, len, '\n', '\r', ','), slow_find(bytes, from, '\n', '\r', ','));
					EXPECT_EQ(memchr3(bytes.data(), from, len, '\n', '\r', '\r'), slow_find(bytes, from, '\n', '\r', '\r'));
				}
			}
}

} // namespace

namespace {

// The delimiters before the hit, counted in the same search: every hit
// place, in the first vector, in either of a pair and after the pairs,
// with delimiters throughout, up to past the vectors after which the byte
// counters are summed.
TEST(SetsScan, CountsTheDelimitersBeforeTheHit)
{
	for (size_t len : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{15}, size_t{16}, size_t{17}, size_t{40},
			size_t{48}, size_t{63}, size_t{81}, size_t{255 * 16}, size_t{255 * 16 + 20}, size_t{600 * 16 + 3}})
		for (size_t hit = 0; hit <= len; hit += len > 100 ? 37 : 1)
			for (size_t from : {size_t{0}, size_t{3}, size_t{16}}) {
				if (from > len)
					continue;
				std::string bytes(len, 'x');
				for (size_t k = 0; k < len; k++)
					if (k % 3 == 0 || k % 7 == 0 || len > 255 * 16) // every byte one, to fill a lane
						bytes[k] = '\t';
				if (hit < len)
					bytes[hit] = '\n';
				SCOPED_TRACE("length " + std::to_string(len) + ", hit " + std::to_string(hit) + ", from " +
					std::to_string(from));
				size_t want = 5, got = 5; // added to, not set
				EXPECT_EQ(memchr3_tally(bytes.data(), from, len, '"', '\n', '\r', '\t', &got),
					slow_find(bytes, from, '"', '\n', '\r', '\t', &want));
				EXPECT_EQ(got, want);
			}
}

} // namespace
