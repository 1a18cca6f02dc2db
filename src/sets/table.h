// SPDX-License-Identifier: ISC
// The tables census-sets reads: rows of delimited fields, quoted as RFC
// 4180 has them, read from a descriptor in one pass.
#ifndef CENSUS_SETS_TABLE_H
#define CENSUS_SETS_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sets/block.h"

// One field of a row, and whether it holds a line break, as only a
// quoted one can: the trimming looks for breaks only then. bytes is
// nullptr for a field the row lacks, and line the line breaks of its row
// before it, so that a message names the line an editor shows it on.
struct Cell {
	const char *bytes = nullptr;
	size_t size = 0;
	bool breaks = false;
	uint64_t line = 0;
};

// The columns to keep, so that the rest are passed over unparsed: field k
// is kept as cell cell_of[k], or not at all when that is -1 or k is past
// its end; every field, cell k for field k, when all (the header row).
struct RowShape {
	std::vector<int> cell_of;
	bool all = false;
};

// The kept fields of the last row read, by cell; a cell whose field the row
// lacks has no bytes (with a shape of all, cells past fields are stale). A cell lies in the block, or in its own scratch when its
// quotes had to be undone; either way it holds until the next row.
struct RowCells {
	std::vector<Cell> cells;
	std::vector<std::string> scratch;
	size_t fields = 0; // the row's fields, all of them, 0 for a blank line
};

// What next_row found: unterminated and read_error end the table.
enum class Row { row, blank, end, unterminated, read_error };

// Reads the next row into cells, as shape says. A blank line is a row of
// no fields. unterminated: a quote opened on table.row_line is never closed.
Row next_row(Table &table, const RowShape &shape, RowCells &cells);

// Puts the fields of a row read whole (a shape of all) into kept as a
// row read with shape would have them, so that the first row is parsed
// once though the header's fields decide its shape.
void keep_fields(const RowCells &whole, const RowShape &shape, RowCells &kept);

#endif
