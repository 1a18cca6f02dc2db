// SPDX-License-Identifier: ISC
// A name's share of its data set, and its text with four decimals.
#include "census/share.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The two digits of each number below 100, in order.
const char PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
		     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
		     "8081828384858687888990919293949596979899";

// Writes units ten-thousandths, 10^6 at most, with four decimals; returns
// the bytes written.
size_t write_units(uint64_t units, char *text)
{
	uint64_t whole = units / 10000;
	size_t size;
	if (whole == 100) {
		text[0] = '1';
		text[1] = '0';
		text[2] = '0';
		size = 3;
	} else {
		// Both of the pair's bytes are written; the point covers the second
		// when the leading zero is skipped.
		size_t skip = whole < 10;
		std::memcpy(text, PAIRS + 2 * whole + skip, 2);
		size = 2 - skip;
	}
	text[size] = '.';
	size_t fraction = units % 10000;
	std::memcpy(text + size + 1, PAIRS + 2 * (fraction / 100), 2);
	std::memcpy(text + size + 3, PAIRS + 2 * (fraction % 100), 2);
	return size + 5;
}

// A number of up to 128 bits, in two halves.
struct Wide {
	uint64_t high, low;
};

// a * b in full, from 32-bit halves, which every machine multiplies.
Wide product(uint64_t a, uint64_t b)
{
	const uint64_t half = 0xffffffffu;
	uint64_t low = (a & half) * (b & half);
	uint64_t middle1 = (a >> 32) * (b & half);
	uint64_t middle2 = (a & half) * (b >> 32);
	uint64_t high = (a >> 32) * (b >> 32);
	uint64_t carry = ((low >> 32) + (middle1 & half) + (middle2 & half)) >> 32;
	return {high + (middle1 >> 32) + (middle2 >> 32) + carry, low + (middle1 << 32) + (middle2 << 32)};
}

// A significand of 64 bits, top bit set, and the power of two it is
// scaled by: the extended format's numbers, ignoring its range, which no
// share comes near.
struct Extended {
	uint64_t significand;
	int exponent;
};

// n rounded to 64 significant bits, ties to even.
Extended rounded(Wide n)
{
	if (n.high == 0) {
		int shift = std::countl_zero(n.low);
		return {n.low << shift, -shift};
	}
	int drop = 64 - std::countl_zero(n.high); // bits below the 64 kept
	uint64_t kept = drop == 64 ? n.high : n.high << (64 - drop) | n.low >> drop;
	uint64_t rest = drop == 64 ? n.low : n.low << (64 - drop); // the dropped bits, at the top
	const uint64_t half = uint64_t{1} << 63;
	if (rest > half || (rest == half && (kept & 1) != 0)) {
		if (++kept == 0)
			return {half, drop + 1};
	}
	return {kept, drop};
}

// a / b rounded to 64 significant bits. It never lies halfway, so ties need
// no rule: a quotient of integers below 2^64 whose binary digits end is
// m / 2^k with m below 2^64 (b's odd factor divides a), which has 64
// significant bits at most and is not rounded at all.
Extended quotient(Extended a, Extended b)
{
	// a.significand * 2^64 / b.significand, a bit at a time: both have
	// their top bit set, so the quotient has 64 or 65 bits.
	uint64_t d = b.significand;
	uint64_t top = a.significand >= d ? 1 : 0;
	uint64_t r = a.significand - top * d;
	uint64_t q = 0;
	for (int i = 0; i < 64; i++) {
		bool carry = (r >> 63) != 0;
		r <<= 1;
		q <<= 1;
		if (carry || r >= d) {
			r -= d;
			q |= 1;
		}
	}
	int exponent = a.exponent - b.exponent - 64;
	bool up;
	if (top != 0) { // 65 bits: the last goes, and says which way
		up = (q & 1) != 0;
		q = q >> 1 | uint64_t{1} << 63;
		exponent++;
	} else {
		up = r > d - r;
	}
	if (up && ++q == 0)
		return {uint64_t{1} << 63, exponent + 1};
	return {q, exponent};
}

// x rounded to the nearest double, ties to even.
double to_double(Extended x)
{
	const uint64_t dropped = x.significand & 0x7ff;
	uint64_t kept = x.significand >> 11;
	if (dropped > 0x400 || (dropped == 0x400 && (kept & 1) != 0))
		kept++; // 2^53 at most, still exact in a double
	return std::ldexp(static_cast<double>(kept), x.exponent + 11);
}

// value, from 0 to 100, with four decimals as printf's "%.4f" writes it:
// its exact binary value rounded, ties to even. Done in integers because
// std::to_chars brings a quarter of a megabyte of tables into memory.
// Cold, so that share_text's common route stays small enough to inline.
[[gnu::cold]] size_t write_exactly(double value, char *text)
{
	int exponent;
	double fraction = std::frexp(value, &exponent); // 1/2 <= fraction < 1
	auto significand = static_cast<uint64_t>(std::ldexp(fraction, 53));
	// value * 10^4 = significand * 625 / 2^shift, and the product is below
	// 2^63; value <= 100 makes the shift 42 at least.
	uint64_t scaled = significand * 625;
	int shift = 49 - exponent;
	if (shift >= 64) // below a half ten-thousandth
		return write_units(0, text);
	uint64_t units = scaled >> shift;
	uint64_t rest = scaled - (units << shift);
	uint64_t half = uint64_t{1} << (shift - 1);
	if (rest > half || (rest == half && (units & 1) != 0))
		units++;
	return write_units(units, text);
}

} // namespace

double share(int64_t tally, int64_t total)
{
	if (tally == 0)
		return 0;
	Extended percent = rounded(product(static_cast<uint64_t>(tally), 100));
	Extended whole = rounded({0, static_cast<uint64_t>(total)});
	return to_double(quotient(percent, whole));
}

Total total_of(int64_t total)
{
	return {total, total > 0 ? 1e6 / static_cast<double>(total) : 0};
}

// A report line needs no division: q is tally times the total's inverse,
// within 2^-31 of tally * 10^6 / total (four roundings of 2^-53 at most,
// and q < 2^20), and share()'s value in ten-thousandths is within 2^-32 of
// it. So the two round alike unless q lies near a half; near a whole ten-
// thousandth, either side rounds to it. Within 2^-20 of a half the exact
// route decides: share()'s value, rounded as printf rounds it.
size_t share_text(int64_t tally, const Total &total, char *text)
{
	const double doubt = 0x1p-20;
	double q = static_cast<double>(tally) * total.inverse;
	auto units = static_cast<uint64_t>(q);
	double fraction = q - static_cast<double>(units);
	if (fraction < 0.5 - doubt || fraction > 0.5 + doubt)
		return write_units(units + (fraction > 0.5), text);
	return write_exactly(share(tally, total.total), text);
}
