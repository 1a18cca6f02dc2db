// SPDX-License-Identifier: ISC
// share must form the double the x87 forms, on every machine; format_share
// and share_text must write exactly what printf's "%.4f" writes of it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "share.h"

namespace {

// What printf writes for value.
std::string printf_text(double value)
{
	char text[400];
	std::snprintf(text, sizeof text, "%.4f", value);
	return text;
}

// What format_share writes for value.
std::string formatted(double value)
{
	char text[SHARE_TEXT_SIZE];
	size_t size = format_share(value, text);
	return std::string(text, size);
}

TEST(Share, AsTheExtendedFormatRoundsIt)
{
	// Found by tests/double_roundings.py: a machine whose long double is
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

// Whether long double is the x87's extended format, and the FPU rounds to
// all of its 64 bits; Windows may set it to round to 53.
bool extended_at_hand()
{
	volatile long double tiny = 0x1p-63L;
	return LDBL_MANT_DIG == 64 && 1.0L + tiny != 1.0L;
}

// The share as the x87 forms it.
double x87_share(int64_t tally, int64_t total)
{
	return static_cast<double>(static_cast<long double>(tally) * 100.0L / static_cast<long double>(total));
}

TEST(Share, AgreesWithTheX87)
{
	if (!extended_at_hand())
		GTEST_SKIP() << "no 64-bit extended arithmetic here";
	std::mt19937_64 random(2028);
	for (int i = 0; i < 2000000; i++) {
		int64_t total = static_cast<int64_t>(random() >> (1 + random() % 63)) + 1;
		int64_t tally = static_cast<int64_t>(random() % static_cast<uint64_t>(total)) + 1;
		ASSERT_EQ(share(tally, total), x87_share(tally, total)) << tally << "/" << total;
	}
	for (int64_t total = 1; total <= 2000; total++)
		for (int64_t tally = 1; tally <= total; tally++)
			ASSERT_EQ(share(tally, total), x87_share(tally, total)) << tally << "/" << total;
}

TEST(FormatShare, KnownTexts)
{
	const struct {
		int64_t tally, total;
		const char *text;
	} cases[] = {
		{1, 1, "100.0000"},   {2, 5, "40.0000"},   {1, 3, "33.3333"},
		{2, 3, "66.6667"},    {1, 128, "0.7812"},  {3, 128, "2.3438"},
		{1, 200000, "0.0005"}, {1, 2000000, "0.0001"}, {1, 2000001, "0.0000"},
		{1, 3000000, "0.0000"}, {1, INT64_MAX, "0.0000"}, {INT64_MAX, INT64_MAX, "100.0000"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(formatted(share(c.tally, c.total)), c.text) << c.tally << "/" << c.total;
}

TEST(FormatShare, EveryShareOfSmallTotals)
{
	for (int64_t total = 1; total <= 3000; total++)
		for (int64_t tally = 1; tally <= total; tally++) {
			double value = share(tally, total);
			ASSERT_EQ(formatted(value), printf_text(value)) << tally << "/" << total;
		}
}

TEST(FormatShare, SharesOfLargeTotals)
{
	std::mt19937_64 random(2026);
	for (int i = 0; i < 2000000; i++) {
		int64_t total = static_cast<int64_t>(random() >> (1 + random() % 63)) + 1;
		int64_t tally = static_cast<int64_t>(random() % static_cast<uint64_t>(total)) + 1;
		double value = share(tally, total);
		ASSERT_EQ(formatted(value), printf_text(value)) << tally << "/" << total;
	}
}

TEST(FormatShare, TiesAndEdges)
{
	// Exact halves of the last place, either side of them, and values that
	// are no share at all.
	const double values[] = {
		0.0,         -0.0,          0.00005,    0.00015,     0.00025,  0.78125,
		99.99995,    99.999949999,  100.0,      1e-300,      5e-324,   0.5,
		999999999.0, 1e9,           1e300,      -1.0,        INFINITY, NAN,
		std::nextafter(0.78125, 0.0), std::nextafter(0.78125, 1.0),
	};
	for (double value : values)
		EXPECT_EQ(formatted(value), printf_text(value)) << value;
}

TEST(FormatShare, RandomDoublesBelowAHundred)
{
	std::mt19937_64 random(7);
	std::uniform_real_distribution<double> spread(0.0, 100.0);
	for (int i = 0; i < 1000000; i++) {
		double value = spread(random);
		ASSERT_EQ(formatted(value), printf_text(value)) << value;
	}
}

// What the report writes for tally out of total.
std::string report_text(int64_t tally, int64_t total)
{
	char text[SHARE_TEXT_SIZE];
	return std::string(text, share_text(tally, total, text));
}

// What printf writes of the share of tally out of total.
std::string printf_share(int64_t tally, int64_t total)
{
	return printf_text(share(tally, total));
}

TEST(ShareText, EveryShareOfSmallTotals)
{
	// Ties among them, as 1 in 128, go the exact way.
	for (int64_t total = 1; total <= 3000; total++)
		for (int64_t tally = 1; tally <= total; tally++)
			ASSERT_EQ(report_text(tally, total), printf_share(tally, total)) << tally << "/" << total;
}

TEST(ShareText, NearTiesKnownTexts)
{
	// So close to a half that only the exact route rounds them right.
	const struct {
		int64_t tally, total;
		const char *text;
	} cases[] = {
		{548088361328, 1015201227173, "53.9881"},
		{1, 128, "0.7812"},
		{3, 128, "2.3438"},
		{1, 80000, "0.0013"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(report_text(c.tally, c.total), c.text) << c.tally << "/" << c.total;
}

TEST(ShareText, TiesNearTiesAndEdges)
{
	const int64_t big = int64_t{1} << 40; // the integer route stops here
	const struct {
		int64_t tally, total;
	} cases[] = {
		{1, 128},       {3, 128},         {1, 80000},       {1, 160000},     {7, 640000},
		{1, 3200000},   {1, 1600000},     {1, 6400000},     {5, 8},          {1, 2000000},
		{big - 1, big - 1}, {1, big - 1}, {big / 3, big - 1}, {1, big},       {big / 7, big + 1},
		{1, INT64_MAX}, {INT64_MAX / 2, INT64_MAX}, {INT64_MAX, INT64_MAX},
	};
	for (const auto &c : cases)
		EXPECT_EQ(report_text(c.tally, c.total), printf_share(c.tally, c.total)) << c.tally << "/" << c.total;
}

TEST(ShareText, SharesOfLargeTotals)
{
	std::mt19937_64 random(2027);
	for (int i = 0; i < 2000000; i++) {
		int64_t total = static_cast<int64_t>(random() >> (1 + random() % 63)) + 1;
		int64_t tally = static_cast<int64_t>(random() % static_cast<uint64_t>(total)) + 1;
		ASSERT_EQ(report_text(tally, total), printf_share(tally, total)) << tally << "/" << total;
	}
}

TEST(ShareText, WholeTenThousandthsAndNearThem)
{
	// total = 10^6 * m: tally = u * m is u ten-thousandths exactly, and one
	// line more or less lies 1/m of one away, on either side of the whole
	// that the shortcut rounds to without the exact route.
	std::mt19937_64 random(2026);
	for (int i = 0; i < 1000000; i++) {
		int64_t m = static_cast<int64_t>(random() % (uint64_t{1} << (random() % 21))) + 1;
		int64_t total = 1000000 * m;
		int64_t units = static_cast<int64_t>(random() % 1000001);
		int64_t tally = units * m + static_cast<int64_t>(random() % 3) - 1;
		if (tally < 0 || tally > total)
			continue;
		ASSERT_EQ(report_text(tally, total), printf_share(tally, total)) << tally << "/" << total;
	}
}

TEST(ShareText, HalvesOfTheLastPlace)
{
	// total = 2^k * 5^j * m makes tally * 10^6 / total land on halves of a
	// ten-thousandth; every one of them must go the exact way.
	for (int64_t total = 64; total <= (int64_t{1} << 36); total *= 2)
		for (int64_t tally = 1; tally <= 50; tally++)
			ASSERT_EQ(report_text(tally, total), printf_share(tally, total)) << tally << "/" << total;
}

} // namespace
