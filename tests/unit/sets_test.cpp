// SPDX-License-Identifier: ISC
// Unit tests for census-sets's table reader, at reads small enough that
// every row crosses refills and block growth, and for its encodings.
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
	// The highest slot plus one. A skipped field's -1 becomes 0 before the cast to size_t, so it
	// adds nothing: {-1, -1, 0} needs one slot.
	for (int slot : shape.slot_of)
		slots = std::max(slots, static_cast<size_t>(slot + 1));
	cells.cells.resize(slots);
	cells.scratch.resize(slots);
	for (;;) {
		// The same cells are filled again for each row, so a row's text is copied into its string
		// before the next call.
		Row got = next_row(t, shape, cells);
		if (got == Row::end || got == Row::unterminated || got == Row::read_error) {
			rows.push_back(got == Row::end ? "end" : got == Row::unterminated ? "unterminated" : "error");
			break;
		}
		// Blank lines still advance the row number: a row after x and two blank lines is 4@4.
		if (got == Row::blank) {
			rows.emplace_back("blank");
			continue;
		}
		std::string row = std::to_string(t.row) + "@" + std::to_string(t.row_line) + ":";
		for (size_t k = 0; k < cells.cells.size(); k++) {
			if (k > 0)
				row.push_back('|');
			// A field the row lacks has null bytes and adds nothing, so here it looks the same as
			// an empty one: x alone gives x and a bare bar.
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
	// The index is the field's place in the row and the value its slot. Fields past the end of the
	// vector are dropped, so a,b,c,d gives a|b.
	shape.slot_of = {0, 1};
	return shape;
}

TEST(SetsTable, RowsAreTheSameAtEveryReadSize)
{
	struct Case {
		std::string input;
		std::vector<std::string> rows;
	};
	// Reads of one byte split each CR LF pair and each doubled quote across refills. Both must
	// still count as one: CR LF as one line break, the doubled quote as one quote in the text. The
	// 300 and 200 byte fields are longer than most of the reads, so their row has to be gathered
	// from many.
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
	one.slot_of = {0};
	for (size_t size : {1, 3, 4096}) {
		// With quotes off, the opening quote is kept as a byte and the line break after b ends the
		// row, though no quote has closed.
		EXPECT_EQ(rows_of("\"a\tb\n\"c\n", size, first_two(), false, '\t'),
			(std::vector<std::string>{"1@1:\"a|b", "2@2:\"c|", "end"}));
		// A delimiter of NUL means a plain list: commas and semicolons stay in the line's one
		// cell.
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
	// With no candidate in the header the answer is the comma. One each of semicolon, tab and bar
	// gives the semicolon. In the quoted case the two commas in quotes are passed over, leaving
	// one semicolon to win.
	const std::vector<Case> cases = {
		{"a,b,c\n", ','}, {"a;b;c\n", ';'}, {"a\tb\n", '\t'}, {"a|b\n", '|'}, {"name\n", ','},
		{"a;b,c;d\n", ';'},              // most often wins
		{"a,b;c;d", ';'},               // no line break at the end
		{"\"a,b,c\";d\n1,2,3,4,5\n", ';'}, // quoted ones are text; only the header counts
		{"a,b;c\n", ','},               // a tie goes to the comma
		{"a;b\tc|d\n", ';'},
		{"\xef\xbb\xbf" "a;b\n", ';'},
	};
	for (const Case &c : cases)
		for (size_t size : {1, 2, 4096}) {
			SCOPED_TRACE(c.header + ", read size " + std::to_string(size));
			int fd = file_of(c.header);
			Table t{fd, size};
			// Has to come first, as it steps over a byte order mark and leaves the position at the
			// header.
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
		// From pos to len are the bytes read but not yet used. Only the first is compared, as a
		// read size of 1 need not have brought in more.
		EXPECT_EQ(std::string(t.block + t.pos, t.len - t.pos).substr(0, 1), "x");
		close_table(t);
		close(fd);
		// Little-endian, then big-endian. The s suffix keeps the NUL bytes, at which a plain
		// literal would be cut short.
		for (std::string utf16 : {"\xff\xfex\0"s, "\xfe\xff\0x"s}) {
			fd = file_of(utf16);
			Table u{fd, size};
			EXPECT_EQ(start_table(u), Start::utf16);
			close_table(u);
			close(fd);
		}
	}
}

TEST(SetsEncoding, Utf8Faults)
{
	struct Case {
		std::string text;
		size_t fault;
	};
	// The result is the offset where the first faulty sequence starts, or the text's length if
	// there is none. A sequence cut off at the end is reported at its lead byte: ab and two bytes
	// of a three-byte character give 2.
	const std::vector<Case> cases = {
		{"", 0}, {"Heron", 5}, {"H\xc3\xa9ron", 6}, {"abcdefghijklmnop\xc3\xa9", 18},
		{"\xe2\x82\xac", 3}, {"\xf0\x9f\x90\xa6", 4}, {"\xf4\x8f\xbf\xbf", 4},
		{"abcdefgh\xff", 8}, {"H\xe9ron", 1}, {"\xc3", 0}, {"ab\xe2\x82", 2},
		{"\xc0\xaf", 0}, {"\xc1\xbf", 0}, {"\xe0\x9f\xbf", 0}, {"\xf0\x8f\xbf\xbf", 0}, // overlong
		{"\xed\xa0\x80", 0}, {"\xed\x9f\xbf", 3},      // a surrogate, and the last before them
		{"\xf4\x90\x80\x80", 0}, {"\xf5\x80\x80\x80", 0}, // past U+10FFFF
		{"\x80", 0}, {"\xc3\xa9\xa9", 2},             // a lone continuation byte
		{"abc\0def"s, 3}, {"abcdefghij\0"s, 10},       // NUL
	};
	for (const Case &c : cases)
		EXPECT_EQ(utf8_fault(c.text), c.fault) << c.text;
}

TEST(SetsEncoding, CodePages)
{
	auto converted = [](Encoding e, std::string_view text) {
		// to_utf8 writes into space made ready by its caller, so the buffer is sized for the
		// greatest growth and then cut to the length returned.
		std::string out(text.size() * UTF8_GROWTH, '\0');
		out.resize(to_utf8(e, text, out.data()));
		return out;
	};
	EXPECT_EQ(converted(Encoding::cp1252, "H\xe9ron \x80 \x93x\x94 \x9f\xff"),
		"H\xc3\xa9ron \xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d \xc5\xb8\xc3\xbf");
	// Windows-1252 assigns these five bytes no character. Each becomes the control character of
	// the same number, 0x81 giving U+0081.
	EXPECT_EQ(converted(Encoding::cp1252, "\x81\x8d\x8f\x90\x9d"), "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d");
	// Latin-1 has no euro or curly quotes: 0x80 is U+0080 here, two bytes, where Windows-1252
	// makes it the three-byte euro sign.
	EXPECT_EQ(converted(Encoding::latin1, "\x80\x93\xa0\xe9"), "\xc2\x80\xc2\x93\xc2\xa0\xc3\xa9");
	// Every byte of Windows-1252 makes well-formed UTF-8.
	std::string every;
	// Starts at 1, since utf8_fault takes a NUL for a fault.
	for (int c = 1; c < 256; c++)
		every.push_back(static_cast<char>(c));
	for (Encoding e : {Encoding::cp1252, Encoding::latin1}) {
		std::string out = converted(e, every);
		EXPECT_EQ(utf8_fault(out), out.size());
	}
	Encoding e;
	EXPECT_TRUE(encoding_named("UTF-8", &e) && e == Encoding::utf8);
	EXPECT_TRUE(encoding_named("Windows-1252", &e) && e == Encoding::cp1252);
	EXPECT_TRUE(encoding_named("ISO-8859-1", &e) && e == Encoding::latin1);
	EXPECT_FALSE(encoding_named("utf-16", &e));
}

// census-sets over a table read a few bytes at a time writes what it
// writes when it reads whole blocks.
TEST(Sets, ReadSizeDoesNotMatter)
{
	// Holds a byte order mark, CR LF line ends, a delimiter and a line break inside quotes, an
	// empty group, a count of 0 and a last row with no line break.
	const std::string table = "\xef\xbb\xbfSite;Name;N\r\nM;\"Heron;\r\n Grey\";2\r\nS;Coot;1\r\n;x;1\r\nM;\"\"\"Teal\"\"\";0\r\nM;Gull;3";
	Options o;
	o.name = "Name";
	o.groups = {"Site"};
	o.weight = "N";
	auto run = [&](size_t size) {
		int in = file_of(table), out = scratch_file();
		FILE *err = std::tmpfile();
		int status = sets_run(o, in, out, -1, err, size);
		// Writing left the offset at the end, so the output is read back from the start.
		lseek(out, 0, SEEK_SET);
		std::string got = std::to_string(status) + ":" + rest_of(out);
		std::fclose(err);
		close(in);
		close(out);
		return got;
	};
	// Status 0, then 2 groups. Heron is written twice and Gull three times, by their counts, and
	// Gull joins M although S came between. The row with no site and the Teal with count 0 are
	// left out, and the line break in the quoted name, with the space after it, becomes one space.
	const std::string want = "0:2\n\nHeron; Grey\nHeron; Grey\nGull\nGull\nGull\n\nCoot\n";
	for (size_t size : {1, 2, 3, 4, 5, 8, 13, 64, 100000})
		EXPECT_EQ(run(size), want) << size;
}

} // namespace
