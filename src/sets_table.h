// SPDX-License-Identifier: ISC
// The tables census-sets reads: rows of delimited fields, quoted as RFC
// 4180 has them, read from a descriptor in one pass.
#ifndef CENSUS_SETS_TABLE_H
#define CENSUS_SETS_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t TABLE_READ_SIZE = size_t{256} * 1024; // bytes asked of one read

// The delimiters a header row is searched for, in the order that wins a tie.
constexpr char DELIMITERS[] = {',', ';', '\t', '|'};

// A descriptor and the bytes read from it: block[pos, len) are not used
// yet. The block holds at least one whole row before it is parsed, and
// grows when a row is larger than it.
struct Table {
	int fd;
	size_t read_size = TABLE_READ_SIZE; // at most this many bytes a read
	char delimiter = ',';               // ends a field; '\0' for none, a line a field
	bool quotes = true;                 // a field that begins with '"' is quoted
	char *block = nullptr;
	size_t capacity = 0;
	size_t pos = 0;
	size_t len = 0;
	bool ended = false; // the descriptor has no more bytes, or failed
	int error = 0;      // errno of a failed read
	uint64_t row = 0;   // rows read, blank lines included: the header is row 1
	uint64_t line = 1;  // the file's line on which the next row begins
	uint64_t row_line = 0; // the line on which the last row read began
};

// One field of a row, and whether it holds a line break, as only a
// quoted one can.
struct Cell {
	const char *bytes = nullptr;
	size_t size = 0;
	bool breaks = false;
};

// Which fields of a row to keep: field k in slot slot_of[k], or nowhere
// when that is -1 or k is past its end; every field, slot k for field k,
// when all.
struct RowShape {
	std::vector<int> slot_of;
	bool all = false;
};

// The kept fields of the last row read, by slot; a slot whose field the row
// lacks is empty. A cell lies in the block, or in its slot's scratch when
// its quotes had to be undone; either way it holds until the next row.
struct RowCells {
	std::vector<Cell> cells;
	std::vector<std::string> scratch;
	size_t fields = 0; // the row's fields, 0 for a blank line
};

// What the start of a table holds.
enum class Start { ok, utf16, read_error };

// Reads the first bytes and drops a UTF-8 byte order mark; a table in
// UTF-16 is not read.
Start start_table(Table &table);

// The delimiter of the header row: the one of DELIMITERS it holds most
// often outside quotes, ',' when it holds none. Takes nothing.
char find_delimiter(Table &table);

// What next_row read.
enum class Row { row, blank, end, unterminated, read_error };

// Reads the next row into cells, as shape says. A blank line is a row of
// no fields. unterminated: a quote opened on table.row_line is never closed.
Row next_row(Table &table, const RowShape &shape, RowCells &cells);

// Gives back the block.
void close_table(Table &table);

#endif
