// SPDX-License-Identifier: ISC
// The columns census-sets keeps of each row, found by the names the header
// row gives them: the names' column, the counts', then the groups'.
#ifndef CENSUS_SETS_COLUMNS_H
#define CENSUS_SETS_COLUMNS_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "sets_options.h"
#include "sets_table.h"

// The kept cells of a row, as RowCells holds them: the name, the count
// (empty without -w), then one for each group column.
constexpr size_t NAME_SLOT = 0, COUNT_SLOT = 1, FIRST_GROUP_SLOT = 2;

// Where each kept cell comes from. column[slot] is the header's name for
// it; source[slot] is the slot whose cell it reads, itself unless its
// column was named for an earlier slot too, as a column is kept once; shape
// keeps each wanted field in the first slot that names it. All three are
// set by choose_columns and hold for the whole table.
struct Columns {
	std::vector<std::string> column;
	std::vector<size_t> source;
	RowShape shape;
};

// Sets the table's delimiter and quotes as the options say, reads its
// header row (a plain list has none) and finds each kept cell's column in
// it; a failure's status, said on err, or 0.
int choose_columns(const Options &o, Table &table, Columns &columns, FILE *err);

#endif
