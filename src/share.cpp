// SPDX-License-Identifier: ISC
// A name's share of its data set, and its text with four decimals.
#include "share.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The two digits of each number below 100, in order.
const char PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
		     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
		     "8081828384858687888990919293949596979899";

// Writes units ten-thousandths as a number with four decimals; returns the
// bytes written. A share's whole part has one or two digits but for 100.
size_t write_units(uint64_t units, char *text)
{
	uint64_t whole = units / 10000;
	size_t size = 0;
	if (whole < 100) {
		// Both of the pair's bytes are written; the point covers the second
		// when the leading zero is skipped.
		size_t skip = whole < 10;
		std::memcpy(text, PAIRS + 2 * whole + skip, 2);
		size = 2 - skip;
	} else {
		char digits[24];
		size_t n = 0;
		for (; whole != 0; whole /= 10)
			digits[n++] = static_cast<char>('0' + whole % 10);
		while (n > 0)
			text[size++] = digits[--n];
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

} // namespace

double share(int64_t tally, int64_t total)
{
	if (tally == 0)
		return 0;
	Extended percent = rounded(product(static_cast<uint64_t>(tally), 100));
	Extended whole = rounded({0, static_cast<uint64_t>(total)});
	return to_double(quotient(percent, whole));
}

// printf's "%.4f" rounds the exact binary value to the nearest multiple of
// 0.0001, ties to even. For a share that is plain integer work: the value is
// mantissa * 2^-(1075 - exponent), so value * 10^4 = mantissa * 625 /
// 2^shift with shift = 1075 - exponent - 4; the product fits 64 bits, and
// the bits shifted out are the remainder.
size_t format_share(double value, char *text)
{
	if (!(value >= 0 && value < 1e9) || std::signbit(value)) // not a share: leave it to printf
		return static_cast<size_t>(std::snprintf(text, SHARE_TEXT_SIZE, "%.4f", value));

	uint64_t bits;
	std::memcpy(&bits, &value, sizeof bits);
	int exponent = static_cast<int>(bits >> 52);
	uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
	if (exponent != 0)
		mantissa |= uint64_t{1} << 52;
	else
		exponent = 1; // subnormal
	int shift = 1075 - exponent - 4; // at least 19 below 1e9

	uint64_t scaled = mantissa * 625; // below 2^63
	uint64_t units = 0;               // value * 10^4, rounded
	if (shift < 64) {
		units = scaled >> shift;
		uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
		uint64_t half = uint64_t{1} << (shift - 1);
		if (rest > half || (rest == half && (units & 1) != 0))
			units++;
	}
	return write_units(units, text);
}

namespace {

// The value is q = tally * 10^6 / total ten-thousandths, give or take the
// two roundings of share(), which move it by less than q * 2^-52 < 2^-32.
// So unless q lies within 2^-32 of a half, rounding q in integers gives
// printf's digits. The test below keeps a wider margin, 2^-21, and leaves
// everything near a half, ties among them, to format_share.
size_t exact_share_text(int64_t tally, int64_t total, char *text)
{
	const int64_t limit = int64_t{1} << 40; // keeps tally * 10^6 * 2^20 in 64 bits
	if (total >= limit)
		return format_share(share(tally, total), text);
	uint64_t n = static_cast<uint64_t>(tally) * 1000000;
	uint64_t t = static_cast<uint64_t>(total);
	uint64_t units = n / t;
	uint64_t rest = n % t;
	uint64_t off_half = 2 * rest > t ? 2 * rest - t : t - 2 * rest; // |q - half| * 2t
	if ((off_half << 20) <= t)
		return format_share(share(tally, total), text);
	return write_units(units + (2 * rest > t), text);
}

} // namespace

Total total_of(int64_t total)
{
	return {total, total > 0 ? 1e6 / static_cast<double>(total) : 0};
}

// A report line needs no division: q is tally times the total's inverse,
// within 2^-30 of its value while q < 10^6 and total < 2^40. Only a half
// can leave the rounding in doubt: near a whole ten-thousandth, q and its
// value round to that one whichever side of it either lies. Within 2^-20
// of a half, the exact route decides.
size_t share_text(int64_t tally, const Total &total, char *text)
{
	const double doubt = 0x1p-20;
	if (total.total < (int64_t{1} << 40) && tally <= total.total) {
		double q = static_cast<double>(tally) * total.inverse;
		auto units = static_cast<uint64_t>(q);
		double fraction = q - static_cast<double>(units);
		if (fraction < 0.5 - doubt || fraction > 0.5 + doubt)
			return write_units(units + (fraction > 0.5), text);
	}
	return exact_share_text(tally, total.total, text);
}

size_t share_text(int64_t tally, int64_t total, char *text)
{
	return share_text(tally, total_of(total), text);
}
