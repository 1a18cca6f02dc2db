// SPDX-License-Identifier: ISC
// Unit tests for census-sets's table reader, at reads small enough that
// every row crosses refills and block growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "memory_files.h"
#include "sets/table.h"

namespace {

// Each row of bytes as its kept cells joined by '|', "blank" for a blank
// line, and "unterminated" or "end" last; read size bytes at a time.
std::vector<std::string> rows_of(std::string_view bytes, size_t size, const RowShape &shape, bool quotes = true,
	char delimiter = ',', bool with_fields = false)
{
	int fd = file_of(bytes);
	Table t{fd, size, delimiter, quotes};
	std::vector<std::string> rows;
	RowCells cells;
	size_t kept = 0;
	for (int cell : shape.cell_of)
		kept = std::max(kept, static_cast<size_t>(cell + 1));
	cells.cells.resize(kept);
	cells.scratch.resize(kept);
	for (;;) {
		Row got = next_row(t, shape, cells);
		if (got == Row::end || got == Row::unterminated || got == Row::read_error) {
			rows.push_back(got == Row::end ? "end" : got == Row::unterminated ? "unterminated@" + std::to_string(t.row_line)
			                                                                     : "error");
			break;
		}
		if (got == Row::blank) {
			rows.emplace_back("blank");
			continue;
		}
		std::string row = std::to_string(t.row) + "@" + std::to_string(t.row_line) + ":";
		if (with_fields)
			row = std::to_string(cells.fields) + " fields, " + row;
		for (size_t k = 0; k < cells.cells.size(); k++) {
			if (k > 0)
				row.push_back('|');
			if (cells.cells[k].bytes != nullptr)
				row.append(cells.cells[k].bytes, cells.cells[k].size);
		}
		rows.push_back(row);
	}
	close_table(t);
	close(fd);
	return rows;
}

RowShape first_two()
{
	RowShape shape;
	shape.cell_of = {0, 1};
	return shape;
}

TEST(SetsTable, RowsAreTheSameAtEveryReadSize)
{
	struct Case {
		std::string input;
		std::vector<std::string> rows;
	};
	const std::vector<Case> cases = {
		{"a,b\nc,d\n", {"1@1:a|b", "2@2:c|d", "end"}},
		{"a,b\r\nc,d", {"1@1:a|b", "2@2:c|d", "end"}},
		{"a,b\rc,d\r", {"1@1:a|b", "2@2:c|d", "end"}},
		{"\"a,\"\"x\"\"\",b\n", {"1@1:a,\"x\"|b", "end"}},
		{"\"a\nb\",\"c\r\nd\"\ne,f\n", {"1@1:a\nb|c\r\nd", "2@4:e|f", "end"}},
		{"\"a\"tail,b\n", {"1@1:atail|b", "end"}},
		{"\"\",\"\"\"\"\n", {"1@1:|\"", "end"}},
		{"x\n\n\r\ny,z\n", {"1@1:x|", "blank", "blank", "4@4:y|z", "end"}},
		{"a,b,c,d\n", {"1@1:a|b", "end"}},
		{"a,\"b\n", {"unterminated@1"}},
		{"a,\"b\"\"", {"unterminated@1"}},
		{"x\n\"a\nb\",\"c", {"1@1:x|", "unterminated@3"}},
		{"a\"b,c\"d\n", {"1@1:a\"b|c\"d", "end"}},
		{std::string(300, 'x') + "," + std::string(200, 'y') + "\n1,2",
			{"1@1:" + std::string(300, 'x') + "|" + std::string(200, 'y'), "2@2:1|2", "end"}},
		{"", {"end"}},
	};
	for (const Case &c : cases)
		for (size_t size : {1, 2, 3, 5, 7, 16, 64, 4096}) {
			SCOPED_TRACE("input " + c.input.substr(0, 40) + ", read size " + std::to_string(size));
			EXPECT_EQ(rows_of(c.input, size, first_two()), c.rows);
		}
}

TEST(SetsTable, RawQuotesAndNoDelimiter)
{
	RowShape one;
	one.cell_of = {0};
	for (size_t size : {1, 3, 4096}) {
		EXPECT_EQ(rows_of("\"a\tb\n\"c\n", size, first_two(), false, '\t'),
			(std::vector<std::string>{"1@1:\"a|b", "2@2:\"c|", "end"}));
		EXPECT_EQ(rows_of("a, b;\"c\n", size, one, false, '\0'), (std::vector<std::string>{"1@1:a, b;\"c", "end"}));
	}
}

// Every row's fields are counted, those past the kept columns too, their
// delimiters inside quotes or not; a field the row lacks has no bytes.
TEST(SetsTable, FieldsAreCountedWhereNoneIsKept)
{
	RowShape first;
	first.cell_of = {0};
	const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
		{"a\nb,c\n,\n", {"1 fields, 1@1:a", "2 fields, 2@2:b", "2 fields, 3@3:", "end"}},
		{"a,\"b,c\nd\",e,,f\n", {"5 fields, 1@1:a", "end"}},
		{"a,\"b\"\",\"\"c\",d\r\nx", {"3 fields, 1@1:a", "1 fields, 2@2:x", "end"}},
		{"a,b\"c,d\"\n", {"3 fields, 1@1:a", "end"}}, // a quote inside a field is a byte
		{"a," + std::string(70, ',') + "\n", {"72 fields, 1@1:a", "end"}},
	};
	for (const auto &[input, rows] : cases)
		for (size_t size : {1, 2, 3, 5, 4096}) {
			SCOPED_TRACE(input.substr(0, 30) + ", read size " + std::to_string(size));
			EXPECT_EQ(rows_of(input, size, first, true, ',', true), rows);
		}
	// Without quotes, tab-separated text as it is.
	EXPECT_EQ(rows_of("a\t\"b\tc\"\n", 2, first, false, '\t', true),
		(std::vector<std::string>{"3 fields, 1@1:a", "end"}));
}

// A cell says the line it begins on, past the quoted line breaks of its
// row before it, and a field the row lacks is told from an empty one.
TEST(SetsTable, CellsKnowTheirLines)
{
	RowShape shape;
	shape.cell_of = {0, -1, 1, 2};
	for (size_t size : {1, 3, 4096}) {
		int fd = file_of("\"a\nb\",\"\r\n\",c\n");
		Table t{fd, size};
		RowCells cells;
		cells.cells.resize(3);
		cells.scratch.resize(3);
		ASSERT_EQ(next_row(t, shape, cells), Row::row);
		EXPECT_EQ(cells.fields, 3u);
		EXPECT_EQ(cells.cells[0].line, 0u);
		EXPECT_EQ(cells.cells[1].line, 2u);
		EXPECT_EQ(std::string(cells.cells[1].bytes, cells.cells[1].size), "c");
		EXPECT_EQ(cells.cells[2].bytes, nullptr);
		close_table(t);
		close(fd);
	}
}

// The first row read whole, its fields put where a row read with a shape
// has them.
TEST(SetsTable, KeepFieldsAsAShapeWould)
{
	int fd = file_of("r,x,y,z\n");
	Table t{fd, 4096};
	RowShape all;
	all.all = true;
	RowCells whole, kept;
	ASSERT_EQ(next_row(t, all, whole), Row::row);
	RowShape shape;
	shape.cell_of = {-1, 1, -1, 0, -1};
	kept.cells.resize(3);
	keep_fields(whole, shape, kept);
	EXPECT_EQ(kept.fields, 4u);
	EXPECT_EQ(std::string(kept.cells[0].bytes, kept.cells[0].size), "z");
	EXPECT_EQ(std::string(kept.cells[1].bytes, kept.cells[1].size), "x");
	EXPECT_EQ(kept.cells[2].bytes, nullptr);
	close_table(t);
	close(fd);
}

TEST(SetsTable, SkippedFieldsAreNotKept)
{
	RowShape third;
	third.cell_of = {-1, -1, 0};
	EXPECT_EQ(rows_of("a,\"b\nb\",c\n1,2\n", 2, third), (std::vector<std::string>{"1@1:c", "2@3:", "end"}));
}

} // namespace
