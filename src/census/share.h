// SPDX-License-Identifier: ISC
// A name's share of its data set, and its text with four decimals.
#ifndef CENSUS_SHARE_H
#define CENSUS_SHARE_H

#include <cstddef>
#include <cstdint>

// The longest text of a share: "100.0000".
constexpr size_t SHARE_TEXT_SIZE = 8;

// tally out of total in percent, for 0 <= tally and 1 <= total: the
// product tally * 100 and the quotient by total each rounded to a 64-bit
// significand, as the x87's extended format has them, then rounded once to
// double. Worked out in integers, so that every machine gives the same
// double whatever its long double is.
double share(int64_t tally, int64_t total);

// A data set's total, made ready once to divide many tallies by.
struct Total {
	int64_t total;
	double inverse; // 10^6 / total
};

// The total, ready to divide by; 0 for a data set without names, of which
// no share is asked.
Total total_of(int64_t total);

// Writes share(tally, total) as printf's "%.4f" writes it, without the
// terminating NUL, into text of SHARE_TEXT_SIZE bytes, for 0 <= tally <=
// total; returns the number of bytes written.
size_t share_text(int64_t tally, const Total &total, char *text);

#endif
