// SPDX-License-Identifier: ISC
// Unit tests for the overflow's counts: tallies added to names held and
// new, and names made to share its slots under one seed, counted apart
// under it and under another. (count_name's tests take it through the
// data sets.)
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "census/overflow/overflow.h"
#include "colliding_names.h"

namespace {

// Every name of the overflow with its tally, in byte order.
std::vector<std::pair<std::string, int64_t>> tallies_of(Overflow &overflow)
{
	std::vector<std::pair<std::string, int64_t>> all;
	for_each_in_byte_order(overflow, [&all](std::string_view name, int64_t tally) { all.emplace_back(name, tally); });
	return all;
}

TEST(Overflow, AddCountedAddsTheTally)
{
	// As the table's records come at a hand-off, with their tallies: to a
	// name counted already, to a new one, and one line at a time after.
	OverflowPtr overflow = make_overflow(1);
	count_in_overflow(*overflow, "b");
	grow_overflow(*overflow, 2);
	add_counted(*overflow, "b", 5);
	add_counted(*overflow, "a", 3);
	count_in_overflow(*overflow, "a");
	count_many(*overflow, std::vector<Name>{{"a", 1}, {"c", 1}, {"b", 1}}.data(), 3);
	EXPECT_EQ(overflow_size(*overflow), 3u);
	const std::vector<std::pair<std::string, int64_t>> want = {{"a", 5}, {"b", 7}, {"c", 1}};
	EXPECT_EQ(tallies_of(*overflow), want);
}

TEST(Overflow, NamesMadeToShareItsSlots)
{
	// 5000 names whose overflow hashes agree in their low 10 bits under
	// one seed, each counted once or twice, under that seed and another:
	// each name has its one entry and its count (the index's fallback map
	// under them is tested in hash_index_test.cpp).
	const uint64_t made_for = 7, other = 8;
	std::vector<std::string> names = colliding(5000, made_for, 0x3ff, overflow_hash_of);
	for (uint64_t seed : {made_for, other}) {
		OverflowPtr overflow = make_overflow(seed);
		for (int round = 0; round < 2; round++)
			for (size_t i = 0; i < names.size(); i++)
				if (round == 0 || i % 2 == 0)
					count_in_overflow(*overflow, names[i]);
		ASSERT_EQ(overflow_size(*overflow), names.size()) << seed;
		std::map<std::string, int64_t> counts;
		for (const auto &[name, tally] : tallies_of(*overflow))
			counts[name] = tally;
		ASSERT_EQ(counts.size(), names.size()) << seed;
		for (size_t i = 0; i < names.size(); i++)
			ASSERT_EQ(counts[names[i]], i % 2 == 0 ? 2 : 1) << names[i] << " seed " << seed;
	}
}

} // namespace
