// SPDX-License-Identifier: ISC
// Unit tests for the reader, at block sizes small enough that every line
// crosses refills.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "census/input.h"
#include "memory_files.h"
#include "rule_lines.h"

namespace {

using namespace std::string_literals;

// A reader over bytes with a block of size bytes.
struct Reader {
	// The members are initialised in this order, and in takes both fd and block.data(), so fd and
	// block must stay declared before it.
	int fd;
	std::vector<char> block;
	Input in;

	// The buffer holds INPUT_PAD bytes more than the size given to the reader: a Reader of 64 has
	// a block of 64 + INPUT_PAD bytes, but in.size says 64.
	Reader(std::string_view bytes, size_t size)
	    : fd(file_of(bytes)), block(size + INPUT_PAD), in{.fd = fd, .size = size, .tied = nullptr, .at = {.block = block.data()}}
	{
	}
	~Reader() { close(fd); }
	// A copy would close the same fd a second time, and its in would still point into the block of
	// the Reader it was copied from.
	Reader(const Reader &) = delete;
	Reader &operator=(const Reader &) = delete;
};

// Every name next_name gives for bytes, read with a block of size bytes.
std::vector<std::string> names_of(std::string_view bytes, size_t size)
{
	Reader r(bytes, size);
	std::vector<std::string> names;
	std::string_view name;
	// The view points into memory the reader reuses, so each name is copied before the next call.
	while (next_name(r.in, &name))
		names.emplace_back(name);
	// A false from next_name must mean the end of the input and not a failed read. These are
	// EXPECTs because ASSERT cannot be used in a function that returns a value.
	EXPECT_TRUE(exhausted(r.in));
	EXPECT_EQ(r.in.error, 0);
	return names;
}

struct LinesCase {
	const char *what;
	std::string bytes;
	std::vector<std::string> names;
};

TEST(NextName, LinesAtEveryBlockSize)
{
	const std::string longer(200, 'x');
	// The s suffix keeps the bytes after a NUL; a plain literal would be cut there. A CR is
	// dropped only right before the line feed, so "a\r\0b\r\n" gives "a\r": the NUL ends the name
	// and the CR before it belongs to it.
	const LinesCase cases[] = {
		{"nothing", "", {}},
		{"one empty line", "\n", {""}},
		{"lines", "a\nbc\n\ndef\n", {"a", "bc", "", "def"}},
		{"last line without a line feed", "a\nb", {"a", "b"}},
		{"CR LF", "ab\r\ncd\r\n\r\n", {"ab", "cd", ""}},
		{"lone CR kept", "a\rb\n\r\r\n", {"a\rb", "\r"}},
		{"CR at the end of input kept", "a\r", {"a\r"}},
		{"NUL ends the name", "ab\0cd\nef\n"s, {"ab", "ef"}},
		{"NUL first gives an empty name", "\0xyz\nq\n"s, {"", "q"}},
		{"NUL then CR LF", "a\0\r\nb\n"s, {"a", "b"}},
		{"CR then NUL", "a\r\0b\r\n"s, {"a\r"}},
		{"NUL at the end of input", "a\0"s, {"a"}},
		{"line longer than small blocks", longer + "\r\nz\n", {longer, "z"}},
		{"NUL far into a long line", longer + '\0' + longer + "\nz\n", {longer, "z"}},
		{"long line after a NUL", "a\0"s + longer + "\n" + longer, {"a", longer}},
		{"long line without a line feed", longer, {longer}},
	};
	for (const auto &c : cases)
		for (size_t size : block_sizes())
			ASSERT_EQ(names_of(c.bytes, size), c.names) << c.what << ", block of " << size;
}

TEST(NextName, NamesOfEveryLengthAcrossRefills)
{
	std::string bytes;
	std::vector<std::string> names;
	// Neighbouring lengths use different letters, so a name joined to the next or cut short shows
	// up: length 3 is "ddd" with CR LF, length 4 is "eeee" with a bare line feed.
	for (size_t length = 1; length <= 70; length++) {
		names.push_back(std::string(length, static_cast<char>('a' + length % 26)));
		bytes += names.back() + (length % 3 == 0 ? "\r\n" : "\n");
	}
	for (size_t size : block_sizes())
		ASSERT_EQ(names_of(bytes, size), names) << "block of " << size;
}

TEST(NextName, RestOfALineAfterANulIsNotKept)
{
	std::string bytes = "\0"s + std::string(100000, 'y') + "\nz\n";
	Reader r(bytes, 64);
	std::string_view name;
	ASSERT_TRUE(next_name(r.in, &name));
	EXPECT_EQ(name, "");
	// Capacity is checked rather than size, since a string that is cleared keeps its capacity: the
	// 100000 bytes after the NUL would still show here had they been gathered.
	EXPECT_LE(r.in.spill.capacity(), 64u);
	ASSERT_TRUE(next_name(r.in, &name));
	EXPECT_EQ(name, "z");
}

TEST(NextName, NameLongerThanTheBlockLiesInSpill)
{
	std::string longer(1000, 'x');
	Reader r(longer + "\r\nshort\n", 64);
	std::string_view name;
	ASSERT_TRUE(next_name(r.in, &name));
	EXPECT_EQ(name, longer);
	// The name is a view of spill itself, and spill holds exactly the 1000 bytes of the name,
	// without the CR that came before the line feed.
	EXPECT_EQ(name.data(), r.in.spill.data());
	EXPECT_EQ(r.in.spill.size(), longer.size());
	ASSERT_TRUE(next_name(r.in, &name));
	EXPECT_EQ(name, "short");
}

struct CountCase {
	std::string text;
	CountStatus status;
	int cases;      // when status is ok
	// The count leaves the rest of its line unread: after "42 data sets\n" the next name is " data
	// sets", and after "1\n" it is empty. Null means that no line is left, as after "-0".
	const char *next; // the name read right after the count, when ok
};

TEST(ReadCount, AtEveryBlockSize)
{
	// A UTF-8 byte order mark is passed over once and only as the very first bytes; after a blank
	// or another mark it makes the text not a number. Literals are split after the mark because a
	// hex escape takes every hex digit that follows, so "\xbf1" would be one escape.
	const CountCase cases[] = {
		{"1\n", CountStatus::ok, 1, ""},
		{"42 data sets\n", CountStatus::ok, 42, " data sets"},
		{" \n\t\r\n  7\n", CountStatus::ok, 7, ""},
		{"+3\n", CountStatus::ok, 3, ""},
		{"-3\n", CountStatus::ok, -3, ""},
		{"-0", CountStatus::ok, 0, nullptr},
		{"0007x\n", CountStatus::ok, 7, "x"},
		{"2147483647\n", CountStatus::ok, 2147483647, ""},
		{"-2147483648\n", CountStatus::ok, -2147483647 - 1, ""},
		{"2147483648\n", CountStatus::too_large, 0, nullptr},
		{"-2147483649\n", CountStatus::too_large, 0, nullptr},
		{std::string(40, '9'), CountStatus::too_large, 0, nullptr},
		{"", CountStatus::missing, 0, nullptr},
		{" \n\r\n\t", CountStatus::missing, 0, nullptr},
		{"x3\n", CountStatus::not_number, 0, nullptr},
		{"-\n", CountStatus::not_number, 0, nullptr},
		{"- 1\n", CountStatus::not_number, 0, nullptr},
		{"+-1\n", CountStatus::not_number, 0, nullptr},
		{"\xef\xbb\xbf" "1\n", CountStatus::ok, 1, ""},
		{"\xef\xbb\xbf" "1\r\n\r\nHeron\r\n", CountStatus::ok, 1, ""},
		{"\xef\xbb\xbf" " \n 12 sets\n", CountStatus::ok, 12, " sets"},
		{"\xef\xbb\xbf", CountStatus::missing, 0, nullptr},
		{"\xef\xbb\xbf" "Location,Common name\n", CountStatus::not_number, 0, nullptr},
		{"\xef\xbb\xbf\xef\xbb\xbf" "1\n", CountStatus::not_number, 0, nullptr},
		{"\xef\xbb\xbf\xff\xfe" "1\0\n\0"s, CountStatus::not_number, 0, nullptr},
		{"\xef\xbb" "1\n", CountStatus::not_number, 0, nullptr},
		{"\xef", CountStatus::not_number, 0, nullptr},
		{" \xef\xbb\xbf" "1\n", CountStatus::not_number, 0, nullptr},
		{"\xff\xfe" "1\0\n\0"s, CountStatus::utf16, 0, nullptr},
		{"\xfe\xff" "\0" "1\0\n"s, CountStatus::utf16, 0, nullptr},
		{"\xff\xfe", CountStatus::utf16, 0, nullptr},
		{"\xff\xff" "1\n", CountStatus::not_number, 0, nullptr},
		{"\xfe" "1\n", CountStatus::not_number, 0, nullptr},
		{"\xff", CountStatus::not_number, 0, nullptr},
	};
	// Blocks of 1 and 2 bytes cut the three-byte mark, and every longer number, across refills.
	for (const auto &c : cases)
		for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, INPUT_SIZE}) {
			Reader r(c.text, size);
			// No case expects -99, so a count that was never written is noticed.
			int cases_read = -99;
			ASSERT_EQ(read_count(r.in, &cases_read), c.status) << '"' << c.text << "\", block of " << size;
			if (c.status != CountStatus::ok)
				continue;
			EXPECT_EQ(cases_read, c.cases) << c.text;
			std::string_view rest;
			bool more = next_name(r.in, &rest);
			EXPECT_EQ(more, c.next != nullptr) << c.text;
			// The EXPECT above does not stop the test, so next is checked again: comparing rest
			// with a null pointer would be undefined.
			if (more && c.next != nullptr) {
				EXPECT_EQ(rest, c.next) << c.text;
			}
		}
}

TEST(SkipLine, DiscardsLinesOfAnyLength)
{
	// The first skip must pass all 500 bytes and the second just the empty line. A skip that
	// stopped at a block's end would leave the second one inside the x's, and "name" would not
	// come next.
	std::string bytes = std::string(500, 'x') + "\n\nname\n";
	for (size_t size : block_sizes()) {
		Reader r(bytes, size);
		skip_line(r.in);
		skip_line(r.in);
		std::string_view name;
		ASSERT_TRUE(next_name(r.in, &name)) << size;
		EXPECT_EQ(name, "name") << size;
	}
}

struct SkippedCase {
	const char *what;
	std::string line;
	bool text;
};

// Whether a skipped line held more than blanks, wherever the refills cut
// it: the text may be its last byte, or its first.
TEST(SkipLine, SaysWhetherTheLineHeldText)
{
	const std::string blanks(300, ' ');
	const SkippedCase cases[] = {
		{"an empty line", "\n", false},
		{"a CR before the line feed", "\r\n", false},
		{"spaces and tabs", " \t \n", false},
		{"blanks past every block", blanks + "\t\r\n", false},
		{"a digit", "404\n", true},
		{"text after blanks past every block", blanks + ",000\n", true},
		{"text, then blanks past every block", "x" + blanks + "\n", true},
		{"text that ends the input", blanks + "x", true},
		{"a NUL", std::string("\0\n", 2), true},
		{"nothing: the input has ended", "", false},
	};
	for (const auto &c : cases)
		for (size_t size : block_sizes()) {
			// A line that ends in a line feed has the next after it.
			bool last = c.line.empty() || c.line.back() != '\n';
			// "404\n" is read as "404\nname\n", so the skip must stop right after its own line
			// feed. A line without one is left to end the input, since anything added would become
			// part of it.
			Reader r(last ? c.line : c.line + "name\n", size);
			EXPECT_EQ(skip_line(r.in), c.text) << c.what << ", block of " << size;
			std::string_view name;
			// name is compared only when next_name succeeded. When the skipped line was the last,
			// no name may follow.
			EXPECT_EQ(next_name(r.in, &name) && name == "name", !last) << c.what << ", block of " << size;
		}
}

} // namespace
