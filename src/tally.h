// SPDX-License-Identifier: ISC
// Counting a name: the fixed table's fast path while the name fits it, the
// overflow's slow path past its limits.
#ifndef CENSUS_TALLY_H
#define CENSUS_TALLY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input.h"
#include "overflow.h"
#include "species_table.h"

// A data set's counts: the fixed table, the records in use, and what lies
// past the table's limits.
struct Tally {
	Census *census = nullptr;
	int distinct = 0;
	bool full = false; // names new to the full table came often: its
	                   // records have moved to the overflow, and distinct
	                   // is 0. Until then no name is in both.
	Overflow overflow;
};

// Empties the tally for the next data set; the table's records stay, as
// the records past distinct are never read.
void start_data_set(Tally &tally);

// Counts the names of one data set, up to its empty line or the end of
// input; returns how many there were.
int64_t tally_data_set(Input &in, Tally &tally);

// Counts one name of any length; false when it is new to a full table
// that keeps its records. When movable holds the name's bytes and nothing
// else, a new overflow name may take movable's string instead of a copy.
bool count_name(std::string_view name, Tally &tally, std::string *movable = nullptr);

#endif
