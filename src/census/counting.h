// SPDX-License-Identifier: ISC
// Counting a name: the fixed table's fast path while the name fits it, the
// overflow's slow path past its limits.
#ifndef CENSUS_COUNTING_H
#define CENSUS_COUNTING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "census/input.h"
#include "census/overflow/overflow.h"
#include "census/species_table.h"

// A data set's counts: the fixed table, the records in use, and what lies
// past the table's limits. Made by data_set_counts, which gives it its
// overflow.
struct DataSetCounts {
	Census *census = nullptr;
	int distinct = 0;
	bool handed_off = false; // names new to the full table came often: its
	                         // records have moved to the overflow, and
	                         // distinct is 0. Until then no name is in both.
	OverflowPtr overflow;
};

// The counts of a run's data sets in census, started for the run: the
// overflow hashes names under the seed of the table's secret, once for the
// whole run.
DataSetCounts data_set_counts(Census *census);

// Empties the counts for the next data set; the table's records stay, as
// the records past distinct are never read.
void start_data_set(DataSetCounts &data_set);

// Counts the names of one data set, up to its empty line or the end of
// input; returns how many there were.
int64_t count_data_set(Input &in, DataSetCounts &data_set);

// Counts one name of any length; false when it is new to a full table
// that keeps its records. When movable holds the name's bytes and nothing
// else, a new overflow name may take movable's string instead of a copy.
bool count_name(std::string_view name, DataSetCounts &data_set, std::string *movable = nullptr);

#endif
