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
#include "sets.h"
#include "sets_encoding.h"
#include "sets_groups.h"
#include "sets_table.h"

namespace {

using namespace std::string_literals;

// Each row of bytes as its kept cells joined by '|', "blank" for a blank
// line, and "unterminated" or "end" last; read size bytes at a time.
std::vector<std::string> rows_of(std::string_view bytes, size_t size, const RowShape &shape, bool quotes = true,
	char delimiter = ',')
{
	int fd = file_of(bytes);
	Table t{fd, size, delimiter, quotes};
	std::vector<std::string> rows;
	RowCells cells;
	size_t slots = 0;
	for (int slot : shape.slot_of)
		slots = std::max(slots, static_cast<size_t>(slot + 1));
	cells.cells.resize(slots);
	cells.scratch.resize(slots);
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
	shape.slot_of = {0, 1};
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
	// At size 1 each CR LF pair and each doubled quote is split between two reads, so the reader
	// must carry its state over a refill to give the same rows.
	for (const Case &c : cases)
		for (size_t size : {1, 2, 3, 5, 7, 16, 64, 4096}) {
			SCOPED_TRACE("input " + c.input.substr(0, 40) + ", read size " + std::to_string(size));
			EXPECT_EQ(rows_of(c.input, size, first_two()), c.rows);
		}
}

TEST(SetsTable, RawQuotesAndNoDelimiter)
{
	RowShape one;
	one.slot_of = {0};
	for (size_t size : {1, 3, 4096}) {
		EXPECT_EQ(rows_of("\"a\tb\n\"c\n", size, first_two(), false, '\t'),
			(std::vector<std::string>{"1@1:\"a|b", "2@2:\"c|", "end"}));
		EXPECT_EQ(rows_of("a, b;\"c\n", size, one, false, '\0'), (std::vector<std::string>{"1@1:a, b;\"c", "end"}));
	}
}

TEST(SetsTable, SkippedFieldsAreNotKept)
{
	RowShape third;
	third.slot_of = {-1, -1, 0};
	EXPECT_EQ(rows_of("a,\"b\nb\",c\n1,2\n", 2, third), (std::vector<std::string>{"1@1:c", "2@3:", "end"}));
}

TEST(SetsTable, Delimiter)
{
	struct Case {
		std::string header;
		char delimiter;
	};
	const std::vector<Case> cases = {
		{"a,b,c\n", ','}, {"a;b;c\n", ';'}, {"a\tb\n", '\t'}, {"a|b\n", '|'}, {"name\n", ','},
		{"a;b,c;d\n", ';'},              // most often wins
		{"a,b;c;d", ';'},               // no line break at the end
		{"\"a,b,c\";d\n1,2,3,4,5\n", ';'}, // quoted ones are text; only the header counts
		{"a,b;c\n", ','},               // a tie goes to the comma
		{"a;b\tc|d\n", ';'},
		{"\xef\xbb\xbf" "a;b\n", ';'},
		{"\n\r\n\ra;b\n", ';'}, // blank lines before the header are no header
		{"Size 5\";b;c\n1;\"x, y\";z\n", ';'}, // a quote inside a field is a byte
		{"a\"b;c\n", ';'},
		{"\"a \"\"b,c\"\"\";d\n", ';'}, // a doubled quote does not close
		{"\"a\"x\"b,c;d;e\n", ';'},      // nor does one after a closing quote open
	};
	for (const Case &c : cases)
		for (size_t size : {1, 2, 4096}) {
			SCOPED_TRACE(c.header + ", read size " + std::to_string(size));
			int fd = file_of(c.header);
			Table t{fd, size};
			EXPECT_EQ(start_table(t), Start::ok);
			EXPECT_EQ(find_delimiter(t), c.delimiter);
			close_table(t);
			close(fd);
		}
}

TEST(SetsTable, ByteOrderMarks)
{
	for (size_t size : {1, 4096}) {
		int fd = file_of("\xef\xbb\xbfx,y\n");
		Table t{fd, size};
		ASSERT_EQ(start_table(t), Start::ok);
		EXPECT_EQ(std::string(t.block + t.pos, t.len - t.pos).substr(0, 1), "x");
		close_table(t);
		close(fd);
		for (std::string utf16 : {"\xff\xfex\0"s, "\xfe\xff\0x"s}) {
			fd = file_of(utf16);
			Table u{fd, size};
			EXPECT_EQ(start_table(u), Start::utf16);
			close_table(u);
			close(fd);
		}
	}
}

} // namespace
