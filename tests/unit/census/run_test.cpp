// SPDX-License-Identifier: ISC
// Unit tests for census_run, the whole filter over descriptors: what it
// leaves of its input for the next reader, and the same report at every
// block size.
#include <gtest/gtest.h>

#include <string>

#include "census/run.h"
#include "memory_files.h"
#include "rule_lines.h"

namespace {

using namespace std::string_literals;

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
