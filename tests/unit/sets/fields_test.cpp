// SPDX-License-Identifier: ISC
// Unit tests for census-sets's field counts: a table's rows, as their
// counts of fields and lines, against a header's, with and without
// --ragged.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "sets/fields.h"

namespace {

// The rows' fields against a header of header fields: the status, the
// failure's message or the summary, and whether the rows had row names.
struct Checked {
	int status;
	std::string said;
	// Set when the first row has one field more than the header. Later rows are then measured
	// against that row, so 3 fields under a header of 3 can be one too few.
	bool row_names;
};

// Nothing is parsed here: the rows are bare counts, and the table only carries the line number
// that the messages quote, so it needs no open descriptor.
Checked check(size_t header, const std::vector<size_t> &rows, bool ragged = false)
{
	Options o;
	o.ragged = ragged;
	FieldCounts counts;
	counts.header = counts.want = header;
	Table table{-1};
	FILE *err = std::tmpfile();
	int status = 0;
	uint64_t line = 2;
	for (size_t fields : rows) {
		table.row_line = line++;
		// Asked before the row is checked, since the answer changes the count it is checked
		// against.
		if (!counts.decided)
			decide_row_names(counts, table, fields);
		// The first refusal ends the rows and leaves the summary out. That is why a refused case
		// expects its one message alone, without the notice about row names.
		if ((status = check_fields(counts, o, table, fields, err)) != 0)
			break;
	}
	if (status == 0)
		print_field_summary(counts, err);
	// After the writes the stream's position is the length of the text. It has to be taken before
	// the rewind, which also allows the switch from writing to reading.
	std::string said(static_cast<size_t>(std::ftell(err)), '\0');
	std::rewind(err);
	said.resize(std::fread(said.data(), 1, said.size(), err));
	std::fclose(err);
	return {status, said, counts.row_names};
}

TEST(SetsFields, RowsAgainstTheHeader)
{
	const std::string ragged = "quote the cells that hold the delimiter, or leave out the fields past the header's "
	                           "with --ragged\n";
	const std::string names = "census-sets: line 2 has one field more than the header, as R writes row names: the "
	                          "first field of each row is read as its row name, and left out\n";
	struct Case {
		size_t header;
		std::vector<size_t> rows;
		bool ragged;
		Checked want;
	};
	const std::vector<Case> cases = {
		{3, {3, 3, 3}, false, {0, "", false}},
		{3, {}, false, {0, "", false}},
		{3, {4, 4}, false, {0, names, true}},
		{3, {3, 4}, false, {1, "census-sets: line 3 has 4 fields, and the header 3: " + ragged, false}},
		{3, {5}, false, {1, "census-sets: line 2 has 5 fields, and the header 3: " + ragged, false}},
		// the first rows short: they decide no row names, and a longer one is refused
		{3, {2, 1, 4}, false, {1, "census-sets: line 4 has 4 fields, and the header 3: " + ragged, false}},
		{3, {2, 3, 1}, false,
			{0, "census-sets: 2 rows have fewer fields than the header, the first on line 2\n", false}},
		{3, {4, 4, 3}, false,
			{1, "census-sets: line 4 has 3 fields, but line 2 has 4, one more than the header, as R writes row names: "
			    "quote the cells that hold the delimiter, or read each row as line 2 with --ragged\n", true}},
		{3, {4, 2}, false, {1, "census-sets: line 3 has 2 fields, but line 2 has 4, one more than the header, as R "
		                       "writes row names: quote the cells that hold the delimiter, or read each row as line 2 "
		                       "with --ragged\n", true}},
		{3, {3, 5, 2, 6}, true,
			{0, "census-sets: 1 row has fewer fields than the header, the first on line 4\ncensus-sets: 2 rows have "
			    "more fields than the header, the first on line 3: the fields past the header's were left out\n",
				false}},
		{3, {4, 3, 5}, true,
			{0, names + "census-sets: 1 row has fewer fields than that row, the first on line 3\ncensus-sets: 1 row "
			    "has more fields than that row, the first on line 4: the fields past its were left out\n", true}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("header " + std::to_string(c.header) + ", " + std::to_string(c.rows.size()) + " rows" +
			(c.ragged ? ", ragged" : ""));
		Checked got = check(c.header, c.rows, c.ragged);
		// Compared one by one, so that a failure shows which of the three differs.
		EXPECT_EQ(got.status, c.want.status);
		EXPECT_EQ(got.said, c.want.said);
		EXPECT_EQ(got.row_names, c.want.row_names);
	}
}

} // namespace
