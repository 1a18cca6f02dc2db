// SPDX-License-Identifier: ISC
// A table's input buffer: the bytes read from its descriptor, kept whole
// from the row at hand on, in a block that grows when one row outgrows it.
#ifndef CENSUS_SETS_BLOCK_H
#define CENSUS_SETS_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sets/source.h"

constexpr size_t TABLE_READ_SIZE = size_t{256} * 1024; // bytes asked of one read

// A table being read. block[pos, len) are bytes read and not used yet,
// pos <= len <= capacity. block, capacity, len, ended, error and source
// change in block.cpp alone, whose refill_table also moves the unused bytes
// to the front; the row reader (table.cpp) moves pos past a row only once
// the row is whole, and keeps the counts of rows and lines; delimiter and
// quotes are set before the first row and then hold.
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
	int error = 0;      // errno of a failed read, EILSEQ when source.fault
	                    // says why the bytes are not a table's
	uint64_t row = 0;   // rows read, blank lines included: the header is row 1
	uint64_t line = 1;  // the file's line on which the next row begins
	uint64_t row_line = 0; // the line on which the last row read began
	Source source{};
};

// Reads the first bytes and sets up the layers they call for: gzip's
// inflation, and with utf16 (-e utf-16) UTF-16's conversion; a UTF-8 byte
// order mark is passed over. False, with source.fault saying why, for a
// start that is no table census-sets reads: UTF-16 not asked for, an
// archive, a workbook, another compression; or when a read fails.
bool open_table(Table &table, bool utf16);

// Why the table's input failed, as a message says it: a read error, or
// its source's fault.
std::string input_failure(const Table &table);

// Moves the unused bytes to the block's front, doubling the block when
// they fill it, and reads until it is full or the input ends, so that a
// parse cut short at the block's end can start again; false when a read
// fails.
bool refill_table(Table &table);

// The bytes read and not used yet, for a message's look at what follows.
inline std::string_view unread(const Table &table)
{
	return {table.block + table.pos, table.len - table.pos};
}

// Frees the block, which the table owns from its first refill_table, and
// the source's layers.
void close_table(Table &table);

#endif
