// A name's share of its data set, and its text in the report.
#include "share.h"

#include <cmath>
#include <cstdio>
#include <cstring>

double share(int64_t tally, int64_t total)
{
	long double percent = static_cast<long double>(tally) * 100.0L / static_cast<long double>(total);
	return static_cast<double>(percent);
}

// printf's "%.4f" rounds the exact binary value to the nearest multiple of
// 0.0001, ties to even. For a share that is plain integer work: the value is
// mantissa * 2^-shift, so value * 10^4 = mantissa * 625 / 2^(shift - 4),
// which fits 64 bits, and the bits shifted out are the remainder.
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

	char digits[24];
	size_t n = 0;
	for (uint64_t whole = units / 10000; n == 0 || whole != 0; whole /= 10)
		digits[n++] = static_cast<char>('0' + whole % 10);
	size_t size = 0;
	while (n > 0)
		text[size++] = digits[--n];
	text[size++] = '.';
	unsigned fraction = static_cast<unsigned>(units % 10000);
	for (unsigned place = 1000; place > 0; place /= 10)
		text[size++] = static_cast<char>('0' + fraction / place % 10);
	return size;
}
