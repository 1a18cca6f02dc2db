// SPDX-License-Identifier: ISC
// The rows of a table made census's names: each row's name, and its count,
// put in the group its group columns' values make.
#ifndef CENSUS_SETS_ROWS_H
#define CENSUS_SETS_ROWS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sets/columns.h"
#include "sets/groups.h"
#include "sets/options.h"
#include "sets/table.h"
#include "sets/trim.h"

// What the rows of one table made, and what was done to them on the way.
// The vectors by cell are sized by prepare_rows, once the columns are known.
struct Rows {
	const Options &o;
	const Columns &columns;
	FILE *err;
	RowCells cells{};                      // the row at hand, as next_row read it
	Groups groups{};
	TrimStats trims{};
	std::vector<uint64_t> skipped{};       // rows left out for an empty cell, by cell
	std::string key_room{};                // the group's key of the row at hand in its
	                                       // front, room that only grows
	std::vector<std::string> trimmed{};    // a trimmed cell that needed a copy, by cell
	std::vector<std::string_view> texts{}; // the row's trimmed cells, by cell
};

// Sizes what the rows are read into for the chosen columns, and makes
// the one group of a table without group columns.
void prepare_rows(Rows &rows);

// Adds the name of the row next_row read into rows.cells to its group,
// count times, the table saying where the row is for the messages; a
// failure's status, said on rows.err, or 0.
int add_row(Rows &rows, const Table &table);

// Counts a blank line, which a plain list skips as an empty name and the
// summary reports.
void add_blank_line(Rows &rows);

// Says on rows.err how many cells were trimmed or folded and how many rows
// were skipped, so that no row is changed or lost without a word.
void print_summary(const Rows &rows);

#endif
