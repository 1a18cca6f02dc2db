// SPDX-License-Identifier: ISC
// Each row's count of fields against the header's, so that a delimiter in
// a cell that is not quoted refuses the table rather than moves every
// field after it, and R's row names are read as R reads them.
#ifndef CENSUS_SETS_FIELDS_H
#define CENSUS_SETS_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sets/options.h"
#include "sets/table.h"

// What the rows' field counts have been: header, want and tab_bytes set
// before the first row, the rest by decide_row_names and check_fields
// alone. The
// first row decides row_names, as every row must agree with it: a header
// one field short of the first row has no name for the rows' first field,
// which R's write.table and pandas without an index label write; the
// header's names then stand for the fields after it.
struct FieldCounts {
	size_t header = 0;        // the header's fields, set once it is read
	bool decided = false;     // whether a row has come to decide row_names
	bool row_names = false;
	size_t want = 0;          // the fields a row should have: header, and 1 for row_names
	uint64_t first_line = 0;  // the line of the row that decided
	size_t first_fields = 0;  // its fields
	bool tab_bytes = false;   // a tab table whose quotes are bytes: -q is the remedy
	uint64_t short_rows = 0;  // rows with fewer fields than they should have
	uint64_t short_line = 0;  // the line of the first of them
	uint64_t long_rows = 0;   // rows with more, read under --ragged
	uint64_t long_line = 0;
};

// Decides row_names from the first row, of fields fields: true when the
// rows' first fields are row names, so that the shape moves one field on.
bool decide_row_names(FieldCounts &counts, const Table &table, size_t fields);

// Counts or refuses a row whose fields are not those the rows should have;
// a failure's status, said on err, or 0.
int check_other_fields(FieldCounts &counts, const Options &o, const Table &table, size_t fields, FILE *err);

// Checks the fields of the row last read against the header's; a failure's
// status, said on err, or 0, with a short or (under --ragged) long row
// counted. Inline, as every row asks it and nearly every row has them.
inline int check_fields(FieldCounts &counts, const Options &o, const Table &table, size_t fields, FILE *err)
{
	if (fields == counts.want)
		return 0;
	return check_other_fields(counts, o, table, fields, err);
}

// Says on err how the rows were read when their fields differ from the
// header's: the row names, and how many rows were short or long.
void print_field_summary(const FieldCounts &counts, FILE *err);

#endif
