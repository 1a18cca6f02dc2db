// SPDX-License-Identifier: ISC
// Unit tests for census-sets's table reader, at reads small enough that
// every row crosses refills and block growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "memory_files.h"
#include "sets/table.h"

namespace {

// Each row of bytes as its kept cells joined by '|', "blank" for a blank
// line, and "unterminated" or "end" last; read size bytes at a time.
std::vector<std::string> rows_of(std::string_view bytes, size_t size, const RowShape &shape, bool quotes = true,
	char delimiter = ',')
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
			rows.push_back(got == Row::end ? "end" : got == Row::unterminated ? "unterminated" : "error");
			break;
		}
		if (got == Row::blank) {
			rows.emplace_back("blank");
			continue;
		}
		std::string row = std::to_string(t.row) + "@" + std::to_string(t.row_line) + ":";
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
		{"a,\"b\n", {"unterminated"}},
		{"a,\"b\"\"", {"unterminated"}},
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

TEST(SetsTable, SkippedFieldsAreNotKept)
{
	RowShape third;
	third.cell_of = {-1, -1, 0};
	EXPECT_EQ(rows_of("a,\"b\nb\",c\n1,2\n", 2, third), (std::vector<std::string>{"1@1:c", "2@3:", "end"}));
}

} // namespace
