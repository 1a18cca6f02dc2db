// SPDX-License-Identifier: ISC
// The report of a data set: each name with its share, in byte order.
#ifndef CENSUS_REPORT_H
#define CENSUS_REPORT_H

#include <cstddef>
#include <cstdint>

#include "output.h"
#include "overflow.h"
#include "species_table.h"

// Room for any text format_share writes: "%.4f" of the largest double has a
// sign, 309 digits, a point and four more.
constexpr size_t SHARE_TEXT_SIZE = 320;

// tally out of total in percent, formed in extended precision and rounded
// once to double.
double share(int64_t tally, int64_t total);

// Writes value as printf's "%.4f" does, without the terminating NUL, into
// text of SHARE_TEXT_SIZE bytes; returns the number of bytes written.
size_t format_share(double value, char *text);

// Writes the share of tally out of total as printf's "%.4f" writes share()'s
// value, without the terminating NUL, into text of SHARE_TEXT_SIZE bytes;
// returns the number of bytes written.
size_t share_text(int64_t tally, int64_t total, char *text);

// Sorts the table's first distinct records and writes the report of the
// data set: the table and the overflow merged in byte order. The
// overflow's slots are given back; its entries stay.
void report(Output &out, Census *census, int distinct, Overflow &overflow, int64_t total);

// Writes count empty lines.
void separators(Output &out, int64_t count);

#endif
