// SPDX-License-Identifier: ISC
// Unit tests for the reader, at block sizes small enough that every line
// crosses refills, and for what the whole filter leaves of its input.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "census/run.h"
#include "census/input.h"
#include "memory_files.h"
#include "rule_lines.h"

namespace {

using namespace std::string_literals;

// A reader over bytes with a block of size bytes.
struct Reader {
	int fd;
	std::vector<char> block;
	Input in;

	Reader(std::string_view bytes, size_t size)
	    : fd(file_of(bytes)), block(size + INPUT_PAD), in{.fd = fd, .size = size, .tied = nullptr, .at = {.block = block.data()}}
	{
	}
	~Reader() { close(fd); }
	Reader(const Reader &) = delete;
	Reader &operator=(const Reader &) = delete;
};

// Every name next_name gives for bytes, read with a block of size bytes.
std::vector<std::string> names_of(std::string_view bytes, size_t size)
{
	Reader r(bytes, size);
	std::vector<std::string> names;
	std::string_view name;
	while (next_name(r.in, &name))
		names.emplace_back(name);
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
	EXPECT_EQ(name.data(), r.in.spill.data());
	EXPECT_EQ(r.in.spill.size(), longer.size());
	ASSERT_TRUE(next_name(r.in, &name));
	EXPECT_EQ(name, "short");
}

struct CountCase {
	std::string text;
	Count count;
	int cases;      // when count is ok
	const char *next; // the name read right after the count, when ok
};

TEST(ReadCount, AtEveryBlockSize)
{
	const CountCase cases[] = {
		{"1\n", Count::ok, 1, ""},
		{"42 data sets\n", Count::ok, 42, " data sets"},
		{" \n\t\r\n  7\n", Count::ok, 7, ""},
		{"+3\n", Count::ok, 3, ""},
		{"-3\n", Count::ok, -3, ""},
		{"-0", Count::ok, 0, nullptr},
		{"0007x\n", Count::ok, 7, "x"},
		{"2147483647\n", Count::ok, 2147483647, ""},
		{"-2147483648\n", Count::ok, -2147483647 - 1, ""},
		{"2147483648\n", Count::too_large, 0, nullptr},
		{"-2147483649\n", Count::too_large, 0, nullptr},
		{std::string(40, '9'), Count::too_large, 0, nullptr},
		{"", Count::missing, 0, nullptr},
		{" \n\r\n\t", Count::missing, 0, nullptr},
		{"x3\n", Count::not_number, 0, nullptr},
		{"-\n", Count::not_number, 0, nullptr},
		{"- 1\n", Count::not_number, 0, nullptr},
		{"+-1\n", Count::not_number, 0, nullptr},
		{"\xef\xbb\xbf" "1\n", Count::ok, 1, ""},
		{"\xef\xbb\xbf" "1\r\n\r\nHeron\r\n", Count::ok, 1, ""},
		{"\xef\xbb\xbf" " \n 12 sets\n", Count::ok, 12, " sets"},
		{"\xef\xbb\xbf", Count::missing, 0, nullptr},
		{"\xef\xbb\xbf" "Location,Common name\n", Count::not_number, 0, nullptr},
		{"\xef\xbb\xbf\xef\xbb\xbf" "1\n", Count::not_number, 0, nullptr},
		{"\xef\xbb\xbf\xff\xfe" "1\0\n\0"s, Count::not_number, 0, nullptr},
		{"\xef\xbb" "1\n", Count::not_number, 0, nullptr},
		{"\xef", Count::not_number, 0, nullptr},
		{" \xef\xbb\xbf" "1\n", Count::not_number, 0, nullptr},
		{"\xff\xfe" "1\0\n\0"s, Count::utf16, 0, nullptr},
		{"\xfe\xff" "\0" "1\0\n"s, Count::utf16, 0, nullptr},
		{"\xff\xfe", Count::utf16, 0, nullptr},
		{"\xff\xff" "1\n", Count::not_number, 0, nullptr},
		{"\xfe" "1\n", Count::not_number, 0, nullptr},
		{"\xff", Count::not_number, 0, nullptr},
	};
	for (const auto &c : cases)
		for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, INPUT_SIZE}) {
			Reader r(c.text, size);
			int cases_read = -99;
			ASSERT_EQ(read_count(r.in, &cases_read), c.count) << '"' << c.text << "\", block of " << size;
			if (c.count != Count::ok)
				continue;
			EXPECT_EQ(cases_read, c.cases) << c.text;
			std::string_view rest;
			bool more = next_name(r.in, &rest);
			EXPECT_EQ(more, c.next != nullptr) << c.text;
			if (more && c.next != nullptr) {
				EXPECT_EQ(rest, c.next) << c.text;
			}
		}
}

TEST(SkipLine, DiscardsLinesOfAnyLength)
{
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
			Reader r(last ? c.line : c.line + "name\n", size);
			EXPECT_EQ(skip_line(r.in), c.text) << c.what << ", block of " << size;
			std::string_view name;
			EXPECT_EQ(next_name(r.in, &name) && name == "name", !last) << c.what << ", block of " << size;
		}
}

struct LeftCase {
	const char *what;
	std::string input;
	std::string out;
	std::string left;
};

// Each case's report and what it leaves of a file, at block sizes small
// and whole.
template <size_t N>
void expect_left(const LeftCase (&cases)[N])
{
	for (const auto &c : cases)
		for (size_t size : {size_t{1}, size_t{3}, size_t{7}, size_t{64}, INPUT_SIZE}) {
			Outcome r = run_census(c.input, size);
			EXPECT_EQ(r.status, 0) << c.what << ", block of " << size;
			EXPECT_EQ(r.out, written(c.out)) << c.what << ", block of " << size;
			EXPECT_EQ(r.left, c.left) << c.what << ", block of " << size;
		}
}

TEST(CensusRun, LeavesTheRestOfAFile)
{
	const LeftCase cases[] = {
		{"after the last data set", "1\n\nA\nB\n\nREST\nOF FILE\n", "A 50.0000\nB 50.0000\n", "REST\nOF FILE\n"},
		{"after a CR LF data set", "1\r\n\r\nA\r\n\r\nREST\r\n", "A 100.0000\n", "REST\r\n"},
		{"nothing when the input ends first", "2\n\nA\n\nB\n", "A 100.0000\n\nB 100.0000\n", ""},
		{"after an empty data set", "1\n\n\nA\n", "", "A\n"},
		{"after a long line", "1\n\n" + std::string(300, 'n') + "\n\nREST", std::string(300, 'n') + " 100.0000\n", "REST"},
		{"after a count of zero", "0\n\nA\n", "", "A\n"},
	};
	expect_left(cases);
}

// Windows's text mode ends the input at a Ctrl+Z and leaves a file there;
// elsewhere it is a byte like any other.
TEST(CensusRun, CtrlZ)
{
#if defined(_WIN32)
	const LeftCase cases[] = {
		{"final", "1\n\nA\nB\n\x1a", "A 50.0000\nB 50.0000\n", "\x1a"},
		{"mid-file", "2\n\nA\nB\x1a" "C\n\nD\n", "A 50.0000\nB 50.0000\n\n", "\x1a" "C\n\nD\n"},
		{"at the start of a data set", "2\n\nA\n\n\x1a" "B\n", "A 100.0000\n\n", "\x1a" "B\n"},
	};
#else
	const LeftCase cases[] = {
		{"final", "1\n\nA\nB\n\x1a", "\x1a 33.3333\nA 33.3333\nB 33.3333\n", ""},
		{"mid-file", "2\n\nA\nB\x1a" "C\n\nD\n", "A 50.0000\nB\x1a" "C 50.0000\n\nD 100.0000\n", ""},
		{"at the start of a data set", "2\n\nA\n\n\x1a" "B\n", "A 100.0000\n\n\x1a" "B 100.0000\n", ""},
	};
#endif
	expect_left(cases);
}

TEST(CensusRun, SameReportAtEveryBlockSize)
{
	std::string input = "3\n\n";
	for (int i = 0; i < 3000; i++)
		input += "name " + std::to_string(i * 7919 % 1200) + (i % 5 == 0 ? "\r\n" : "\n");
	input += "\n" + std::string(100, 'L') + "\n\0tail\nx\n\n"s + std::string(40, 'M') + "\n";
	std::string want = run_census(input, INPUT_SIZE).out;
	ASSERT_FALSE(want.empty());
	for (size_t size : block_sizes())
		ASSERT_EQ(run_census(input, size).out, want) << "block of " << size;
}

} // namespace
