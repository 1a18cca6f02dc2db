// SPDX-License-Identifier: ISC
// share must form the double the x87 forms, on every machine; share_text
// must write exactly what printf's "%.4f" writes of it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <random>
#include <string>

#include "census/share.h"

namespace {

TEST(Share, AsTheExtendedFormatRoundsIt)
{
	// Found by tests/model/double_roundings.py: a machine whose long double is
	// IEEE quad, or double, forms another double for each of these.
	const struct {
		int64_t tally, total;
		double value;
	} cases[] = {
		{974864672, 3151482747, 0x1.eeefb6dd7c816p+4},
		{1127472948769977563, 1323941974133557659, 0x1.54a4258531302p+6},
		{133507749517, 689004223712, 0x1.3607d6015d4a8p+4},
		{11095658959780, 32876302772372, 0x1.0dff6b5477180p+5},
		{405743, 763580, 0x1.a91870cf2a65cp+5},
		{1025907603772219, 1033813716686925, 0x1.8cf0e4ce17fb0p+6},
		{2032402057, 2518824058, 0x1.42c10d806a27ep+6},
		{75914609227007, 397887309403060, 0x1.314552bd2e0a6p+4},
		{1, 1, 100.0},
		{0, 7, 0.0},
		{1, 3, 0x1.0aaaaaaaaaaabp+5},
		{INT64_MAX, INT64_MAX, 100.0},
		{1, INT64_MAX, 0x1.9p-57},
	};
	for (const auto &c : cases)
		EXPECT_EQ(share(c.tally, c.total), c.value) << c.tally << "/" << c.total;
}

// What the report writes for tally out of total.
std::string report_text(int64_t tally, int64_t total)
{
	char text[SHARE_TEXT_SIZE];
	return std::string(text, share_text(tally, total_of(total), text));
}

TEST(ShareText, KnownTexts)
{
	// Ties go to the even digit; the first near tie is so close to a half
	// that only the exact route rounds it right.
	const struct {
		int64_t tally, total;
		const char *text;
	} cases[] = {
		{1, 1, "100.0000"},
		{2, 5, "40.0000"},
		{1, 3, "33.3333"},
		{2, 3, "66.6667"},
		{1, 128, "0.7812"},
		{3, 128, "2.3438"},
		{1, 80000, "0.0013"},
		{548088361328, 1015201227173, "53.9881"},
		{1, 200000, "0.0005"},
		{1, 2000000, "0.0001"},
		{1, 2000001, "0.0000"},
		{1, 3000000, "0.0000"},
		{1999999, 2000000, "99.9999"}, // the double of 99.99995 lies below it
		{1999999999, 2000000000, "100.0000"},
		{1, INT64_MAX, "0.0000"},
		{INT64_MAX, INT64_MAX, "100.0000"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(report_text(c.tally, c.total), c.text) << c.tally << "/" << c.total;
}

// Calls check(tally, total) for each share the tests below try, until it
// returns false: every share of the small totals, random shares of totals
// of every size, whole ten-thousandths and a line either side, halves of
// the last place, and ties, near ties and edges.
template <typename Check>
void for_each_share(Check check)
{
	for (int64_t total = 1; total <= 3000; total++)
		for (int64_t tally = 1; tally <= total; tally++)
			if (!check(tally, total))
				return;

	std::mt19937_64 random(2026);
	for (int i = 0; i < 2000000; i++) {
		uint64_t shift = 1 + random() % 63;
		int64_t total = static_cast<int64_t>(random() >> shift) + 1;
		int64_t tally = static_cast<int64_t>(random() % static_cast<uint64_t>(total)) + 1;
		if (!check(tally, total))
			return;
	}

	// total = 10^6 * m: tally = u * m is u ten-thousandths exactly, and one
	// line more or less lies 1/m of one away, on either side of the whole
	// that the shortcut rounds to without the exact route.
	for (int i = 0; i < 1000000; i++) {
		uint64_t bits = random() % 21;
		int64_t m = static_cast<int64_t>(random() % (uint64_t{1} << bits)) + 1;
		int64_t total = 1000000 * m;
		int64_t units = static_cast<int64_t>(random() % 1000001);
		int64_t tally = units * m + static_cast<int64_t>(random() % 3) - 1;
		if (tally >= 0 && tally <= total && !check(tally, total))
			return;
	}

	// total = 2^k * 5^j * m makes tally * 10^6 / total land on halves of a
	// ten-thousandth; every one of them must go the exact way.
	for (int64_t total = 64; total <= (int64_t{1} << 36); total *= 2)
		for (int64_t tally = 1; tally <= 50; tally++)
			if (!check(tally, total))
				return;

	const int64_t big = int64_t{1} << 40;
	const int64_t huge = int64_t{1} << 53; // past it, a tally is rounded to double
	const struct {
		int64_t tally, total;
	} cases[] = {
		{0, 1},         {1, 128},         {3, 128},         {1, 80000},      {1, 160000},
		{7, 640000},    {1, 3200000},     {1, 1600000},     {1, 6400000},    {5, 8},
		{1, 2000000},   {3, 2000000},     {1, 400000},      {1999999, 2000000},
		{19999989999, 20000000000},       {1999999999, 2000000000},
		{big - 1, big - 1}, {1, big - 1}, {big / 3, big - 1}, {1, big},      {big / 7, big + 1},
		// A line off the tie 1 in 128, closer to it than the shortcut trusts.
		{big / 128 + 1, big}, {big / 128 - 1, big}, {huge / 128 + 1, huge}, {huge / 128 - 1, huge},
		{huge / 128, huge}, {huge - 1, huge - 1}, {huge / 3, huge + 1}, {huge + 1, huge + 1},
		{1, INT64_MAX}, {INT64_MAX / 2, INT64_MAX}, {INT64_MAX, INT64_MAX},
	};
	for (const auto &c : cases)
		if (!check(c.tally, c.total))
			return;
}

// Whether long double is the x87's extended format, and the FPU rounds to
// all of its 64 bits; Windows may set it to round to 53.
bool extended_at_hand()
{
	volatile long double tiny = 0x1p-63L;
	return LDBL_MANT_DIG == 64 && 1.0L + tiny != 1.0L;
}

TEST(Share, AgreesWithTheX87)
{
	if (!extended_at_hand())
		GTEST_SKIP() << "no 64-bit extended arithmetic here";
	for_each_share([](int64_t tally, int64_t total) {
		long double x87 = static_cast<long double>(tally) * 100.0L / static_cast<long double>(total);
		double value = share(tally, total);
		auto expected = static_cast<double>(x87);
		EXPECT_EQ(value, expected) << tally << "/" << total;
		return value == expected;
	});
}

TEST(ShareText, AsPrintfWritesTheShare)
{
	for_each_share([](int64_t tally, int64_t total) {
		char text[400];
		std::snprintf(text, sizeof text, "%.4f", share(tally, total));
		std::string ours = report_text(tally, total);
		EXPECT_EQ(ours, text) << tally << "/" << total;
		return ours == text;
	});
}

} // namespace
