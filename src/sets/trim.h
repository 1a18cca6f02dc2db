// SPDX-License-Identifier: ISC
// A cell made a name as census takes one: blanks around it trimmed, as a
// spreadsheet shows none, and its line breaks folded, as a name is a line.
#ifndef CENSUS_SETS_TRIM_H
#define CENSUS_SETS_TRIM_H

#include <cstdint>
#include <string>
#include <string_view>

#include "sets/table.h"

// How many cells trim_cell changed, for the message that says so.
struct TrimStats {
	uint64_t trimmed = 0; // cells with blanks around them
	uint64_t folded = 0;  // cells with a line break inside
};

// The cell without the blanks around it, each run of blanks inside that
// holds a line break made one space; in scratch when that changed it,
// else in the cell's own bytes.
std::string_view trim_cell(const Cell &cell, std::string &scratch, TrimStats &stats);

#endif
