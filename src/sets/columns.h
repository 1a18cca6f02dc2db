// SPDX-License-Identifier: ISC
// The columns census-sets keeps of each row, found by the names the header
// row gives them: the names' column, the counts', then the groups'.
#ifndef CENSUS_SETS_COLUMNS_H
#define CENSUS_SETS_COLUMNS_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "sets/options.h"
#include "sets/table.h"

// The kept cells of a row, as RowCells holds them: the name, the count
// (empty without -w), then one for each group column.
constexpr size_t NAME_CELL = 0, COUNT_CELL = 1, FIRST_GROUP_CELL = 2;

// Where each kept cell comes from, set by choose_columns for the whole
// table. names[cell] is its column's name in the header; source[cell] the
// cell it reads, itself unless an earlier cell names its column too, as
// a column named twice is parsed once; shape keeps each wanted field in
// the first cell that names it.
struct Columns {
	std::vector<std::string> names;
	std::vector<size_t> source;
	RowShape shape;
	size_t header_fields = 0; // the header row's fields
};

// Sets the table's delimiter and quotes as the options say (a tab table's
// quotes are bytes, as tab-separated text has no quoting, unless -q),
// reads its header row (a plain list has none) and finds each kept cell's
// column in it; a failure's status, said on err, or 0.
int choose_columns(const Options &o, Table &table, Columns &columns, FILE *err);

#endif
