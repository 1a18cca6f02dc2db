// SPDX-License-Identifier: ISC
// The report of a data set: each name with its share, in byte order.
#ifndef CENSUS_REPORT_H
#define CENSUS_REPORT_H

#include <cstddef>
#include <cstdint>

#include "census/overflow/overflow.h"
#include "census/species_table.h"
#include "common/output.h"

// Puts the table's first distinct records in order, where they lie, and
// writes the report of the data set: the table and the overflow merged in
// byte order. The overflow's slots are emptied; its entries stay.
void report(Output &out, Census *census, int distinct, Overflow &overflow, int64_t total);

// Writes count empty lines.
void separators(Output &out, int64_t count);

#endif
