// A name's share of its data set, and its text in the report.
#ifndef CENSUS_SHARE_H
#define CENSUS_SHARE_H

#include <cstddef>
#include <cstdint>

// Room for any text format_share writes: "%.4f" of the largest double has a
// sign, 309 digits, a point and four more.
constexpr size_t SHARE_TEXT_SIZE = 320;

// tally out of total in percent, formed in extended precision and rounded
// once to double.
double share(int64_t tally, int64_t total);

// Writes value as printf's "%.4f" does, without the terminating NUL, into
// text of SHARE_TEXT_SIZE bytes; returns the number of bytes written.
size_t format_share(double value, char *text);

#endif
