// SPDX-License-Identifier: ISC
// Unit tests for the overflow's names in byte order, past the prefixes
// they share, as the report gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "census/overflow/arena.h"
#include "memory_files.h"
#include "census/species_table.h"
#include "common/system.h"

namespace {

// Names past the table in shapes that the sort must take apart beyond the
// twenty bytes a SortKey holds: shared prefixes of every length, names that
// are prefixes of others at the window's edges, bytes above 0x7f where the
// window's words meet, and names kept outside the arena.
TEST(SortByName, PastTheTableNamesComeInByteOrder)
{
	std::mt19937 rng(22);
	auto random_bytes = [&rng](size_t n) {
		const std::string pool = "aAz \x7f\x80\xff~0";
		std::string bytes;
		for (size_t i = 0; i < n; i++)
			bytes += pool[rng() % pool.size()];
		return bytes;
	};
	std::string base = random_bytes(300);
	struct Shape {
		const char *what;
		std::vector<std::string> names;
	};
	std::vector<Shape> shapes(5);
	shapes[0].what = "a shared prefix of 24 bytes";
	for (int i = 0; i < 1500; i++)
		shapes[0].names.push_back(base.substr(0, 24) + random_bytes(6));
	shapes[1].what = "a shared prefix of 200 bytes";
	for (int i = 0; i < 1500; i++)
		shapes[1].names.push_back(base.substr(0, 200) + random_bytes(4));
	shapes[2].what = "every prefix of one name, and each with a byte more";
	for (size_t k = 1; k <= 120; k++)
		for (const char *more : {"", " ", "\x80", "\xff"})
			shapes[2].names.push_back(base.substr(0, k) + more);
	shapes[3].what = "names that part at the window's bytes";
	for (size_t at : {7, 8, 15, 16, 19, 20, 21, 39, 40, 41, 59, 60})
		for (char c : std::string("\x01 Aa\x7f\x80\xff"))
			shapes[3].names.push_back(base.substr(0, at) + c + base.substr(at + 1, 30));
	shapes[4].what = "names outside the arena that share all but their ends";
	for (size_t size : {ARENA_NAME_MAX - 1, ARENA_NAME_MAX, ARENA_NAME_MAX + 1, ARENA_NAME_MAX + 40})
		for (const char *end : {"", "\x80", "a"})
			shapes[4].names.push_back(std::string(size, 'q') + end);
	for (Shape &shape : shapes) {
		// A full table first, so that the short names go past it too.
		std::vector<std::string> names = shape.names;
		for (int i = 0; i < MAX_SPECIES; i++)
			names.push_back("filler " + std::to_string(i));
		std::sort(names.begin(), names.end());
		names.erase(std::unique(names.begin(), names.end()), names.end());
		std::vector<std::string> lines;
		for (size_t i = 0; i < names.size(); i++)
			lines.insert(lines.end(), i % 3 + 1, names[i]);
		std::shuffle(lines.begin(), lines.end(), rng);
		std::string input = "1\n\n";
		for (const auto &line : lines)
			input += line + "\n";

		Outcome outcome = run_census(input);
		ASSERT_EQ(outcome.status, 0) << shape.what;
		std::vector<std::string> reported;
		for (size_t at = 0, end; (end = outcome.out.find(LINE_END, at)) != std::string::npos; at = end + LINE_END.size()) {
			std::string line = outcome.out.substr(at, end - at);
			reported.push_back(line.substr(0, line.rfind(' ')));
		}
		EXPECT_EQ(reported, names) << shape.what;
	}
}

} // namespace
