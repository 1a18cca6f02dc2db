// SPDX-License-Identifier: ISC
// Unit tests for the census table: find, compare, the sort of its records
// and the tally step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kernel_probes.h"
#include "census/species_table.h"
#include "table_calls.h"

namespace {

// A table whose first records hold the given distinct names, in order.
std::unique_ptr<Census> table_of(const std::vector<std::string> &names)
{
	auto table = std::make_unique<Census>();
	int distinct = 0;
	for (const auto &name : names)
		tally(name.c_str(), table.get(), &distinct);
	return table;
}

struct FindCase {
	const char *what;
	std::vector<std::string> names; // records filled, in use or not
	int distinct;                   // how many of them are in use
	const char *key;
	int expected;
};

TEST(Find, Cases)
{
	// Its length agrees with a 30-byte name in the low byte.
	static const std::string overlong(LINE_SIZE - 1 + 256, 'x');
	const FindCase cases[] = {
		{"empty table", {}, 0, "Heron", -1},
		{"empty prefix of stale records", {"Heron"}, 0, "Heron", -1},
		{"negative count", {"Heron"}, -1, "Heron", -1},
		{"first record", {"Heron", "Lynx"}, 2, "Heron", 0},
		{"last record", {"Heron", "Lynx", "Badger"}, 3, "Badger", 2},
		{"absent", {"Heron", "Lynx"}, 2, "Otter", -1},
		{"stale record past the prefix", {"Heron", "Lynx"}, 1, "Lynx", -1},
		{"case differs", {"Heron"}, 1, "heron", -1},
		{"trailing space differs", {"Heron"}, 1, "Heron ", -1},
		{"prefix is not a match", {"Heron"}, 1, "Her", -1},
		{"same length and ends", {"Grey Heron", "Gray Heron"}, 2, "Gray Heron", 1},
		{"same length and ends, absent", {"Grey Heron"}, 1, "Gray Heron", -1},
		{"one byte", {"a", "b"}, 2, "b", 1},
		{"two bytes", {"ab", "ba", "b"}, 3, "ba", 1},
		{"high bytes", {"\xc3\xa9t\xc3\xa9"}, 1, "\xc3\xa9t\xc3\xa9", 0},
		{"longest name", {std::string(LINE_SIZE - 1, 'x')}, 1, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0},
		{"key longer than any record", {std::string(LINE_SIZE - 1, 'x')}, 1, overlong.c_str(), -1},
	};
	for (const auto &c : cases) {
		auto table = table_of(c.names);
		EXPECT_EQ(find(c.key, table.get(), c.distinct), c.expected) << c.what;
	}
}

TEST(Find, EveryPositionOfTablesOfManySizes)
{
	// Tables small and full; names that differ in one byte near the
	// middle, so that a record's neighbours are near misses.
	for (int size : {1, 2, 15, 16, 17, 31, 32, 33, 999, MAX_SPECIES}) {
		std::vector<std::string> names;
		for (int i = 0; i < size; i++) {
			char name[LINE_SIZE];
			std::snprintf(name, sizeof name, "n%c%03dz", 'a' + i % 2, i / 2);
			names.push_back(name);
		}
		auto table = table_of(names);
		for (int i = 0; i < size; i++)
			ASSERT_EQ(find(names[i].c_str(), table.get(), size), i) << size << " " << names[i];
		EXPECT_EQ(find("nc000z", table.get(), size), -1) << size;
		EXPECT_EQ(find(names[size - 1].c_str(), table.get(), size - 1), -1) << size;
	}
}

struct CompareCase {
	const char *first;
	const char *second;
	int sign; // -1, 0 or 1
};

int sign_of(int n)
{
	return (n > 0) - (n < 0);
}

TEST(Compare, ByteOrder)
{
	const CompareCase cases[] = {
		{"Heron", "Heron", 0},
		{"Heron", "heron", -1},      // upper case before lower case
		{"Zebra", "aardvark", -1},
		{" ", "0", -1},              // space before digits
		{" x", "A", -1},             // and before letters
		{"9", "A", -1},
		{"Her", "Heron", -1},        // a proper prefix first
		{"Heron", "Heron ", -1},
		{"z", "\x80", -1},           // high bytes after all of ASCII
		{"~", "\xff", -1},
		{"\xff", "\x80", 1},
		{"\xc3\xa9", "e", 1},
	};
	for (const auto &c : cases) {
		Species a{}, b{};
		std::strcpy(a.species_name, c.first);
		std::strcpy(b.species_name, c.second);
		EXPECT_EQ(sign_of(compare(&a, &b)), c.sign) << '"' << c.first << "\" vs \"" << c.second << '"';
		EXPECT_EQ(sign_of(compare(&b, &a)), -c.sign) << '"' << c.second << "\" vs \"" << c.first << '"';
	}
}

TEST(Compare, AgreesWithByteOrderOnRecordsTheTableMade)
{
	// compare reads the records' zero-padded names as words; byte_order
	// reads the names.
	std::mt19937 random(11);
	const char alphabet[] = {'a', 'b', 'A', ' ', '~', '\x7f', '\x80', '\xff'};
	for (int round = 0; round < 20000; round++) {
		std::string names[2];
		for (auto &name : names) {
			name.resize(random() % LINE_SIZE);
			for (char &c : name)
				c = alphabet[random() % sizeof alphabet];
		}
		if (round % 3 == 0)
			names[1] = names[0].substr(0, random() % (names[0].size() + 1));
		auto table = table_of({names[0]});
		int distinct = 1;
		tally(names[1].c_str(), table.get(), &distinct);
		int second = find(names[1].c_str(), table.get(), distinct);
		ASSERT_EQ(sign_of(compare(&table->species[0], &table->species[second])), sign_of(byte_order(names[0], names[1])))
			<< '"' << names[0] << "\" vs \"" << names[1] << '"';
	}
}

TEST(Compare, SortsTableWithQsort)
{
	auto table = table_of({"lynx", "\xe9lan", "Lynx", " lynx", "Heron", "Her", "42"});
	std::qsort(table->species, 7, sizeof(Species), compare);
	const char *expected[] = {" lynx", "42", "Her", "Heron", "Lynx", "lynx", "\xe9lan"};
	for (int i = 0; i < 7; i++)
		EXPECT_STREQ(table->species[i].species_name, expected[i]) << i;
}

TEST(SortRecords, ByteOrderOfTablesOfManySizes)
{
	// The sort moves keys of a name's first six bytes: names that share
	// them, or more, or are prefixes of each other, and high bytes, are
	// where a key could mislead it. Either side of the insertion sort's
	// limit, and a full table.
	std::mt19937 random(29);
	const char *heads[] = {"", "Acroce", "Acrocephalus ", "Acrocephalus scirpaceus", "\xe9", "\xff\xff\xff\xff\xff\xff"};
	const char alphabet[] = {'a', 'b', 'A', ' ', '~', '\x01', '\x7f', '\x80', '\xff'};
	for (int n : {0, 1, 2, 3, 7, 23, 24, 25, 26, 100, 999, MAX_SPECIES}) {
		for (int round = 0; round < 4; round++) {
			std::vector<std::string> names;
			std::set<std::string> seen;
			while (static_cast<int>(names.size()) < n) {
				std::string name = heads[random() % std::size(heads)];
				size_t size = 1 + random() % (LINE_SIZE - 1);
				while (name.size() < size)
					name += alphabet[random() % sizeof alphabet];
				name.resize(std::min<size_t>(name.size(), LINE_SIZE - 1));
				if (!name.empty() && seen.insert(name).second)
					names.push_back(name);
			}
			auto table = table_of(names);
			std::vector<uint16_t> order(MAX_SPECIES);
			sort_records(table->species, n, order.data());
			std::vector<std::string> sorted;
			for (int i = 0; i < n; i++) {
				ASSERT_LT(order[i], n);
				sorted.emplace_back(name_of(table->species[order[i]]));
			}
			std::vector<std::string> expected(seen.begin(), seen.end());
			ASSERT_EQ(sorted, expected) << n << " names, round " << round;
		}
	}
}

TEST(SortRecords, RunsOfSharedHeadsSideBySide)
{
	// Runs of two names that share their first six bytes, one after
	// another, a name of the head alone among them, and one that is not.
	std::vector<std::string> names = {"aaaaab2", "aaaaaa2", "aaaaab1", "aaaaac", "aaaaaa1", "aaaaac1",
					  "aaaaa", "aaaaab", "b", "aaaaad2", "aaaaad1"};
	auto table = table_of(names);
	std::vector<uint16_t> order(MAX_SPECIES);
	sort_records(table->species, static_cast<int>(names.size()), order.data());
	std::vector<std::string> sorted;
	for (size_t i = 0; i < names.size(); i++)
		sorted.emplace_back(name_of(table->species[order[i]]));
	std::sort(names.begin(), names.end());
	EXPECT_EQ(sorted, names);
}

TEST(SortRecords, NameOfGivesEverySize)
{
	for (size_t size = 1; size < LINE_SIZE; size++) {
		std::string name(size, '\xff');
		name[0] = 'a';
		auto table = table_of({name});
		EXPECT_EQ(name_of(table->species[0]), name) << size;
		EXPECT_EQ(species_name_size(table->species[0]), size);
	}
}

TEST(DataSetCounts, NewNamesAppendRepeatsCount)
{
	// An earlier, larger data set's records, sorted for its report.
	auto table = table_of({"stale", "Lynx", "left", "over"});
	std::qsort(table->species, 4, sizeof(Species), compare);
	int distinct = 0;
	const char *lines[] = {"Heron", "Lynx", "Heron", "heron", "Lynx", "Heron"};
	for (const char *line : lines)
		ASSERT_TRUE(tally(line, table.get(), &distinct));

	ASSERT_EQ(distinct, 3);
	EXPECT_STREQ(table->species[0].species_name, "Heron");
	EXPECT_EQ(table->species[0].tally, 3);
	EXPECT_STREQ(table->species[1].species_name, "Lynx");
	EXPECT_EQ(table->species[1].tally, 2);
	EXPECT_STREQ(table->species[2].species_name, "heron");
	EXPECT_EQ(table->species[2].tally, 1);
	EXPECT_EQ(find("over", table.get(), distinct), -1);
}

TEST(DataSetCounts, LongestNameFits)
{
	std::string longest(LINE_SIZE - 1, 'x');
	auto table = table_of({});
	int distinct = 0;
	ASSERT_TRUE(tally(longest.c_str(), table.get(), &distinct));
	EXPECT_EQ(std::string(table->species[0].species_name), longest);
}

TEST(DataSetCounts, FullTableRefusesNewNameOnly)
{
	auto table = table_of({});
	int distinct = 0;
	for (int i = 0; i < MAX_SPECIES; i++)
		ASSERT_TRUE(tally(std::to_string(i).c_str(), table.get(), &distinct));
	ASSERT_EQ(distinct, MAX_SPECIES);

	EXPECT_FALSE(tally("new", table.get(), &distinct));
	EXPECT_EQ(distinct, MAX_SPECIES);
	EXPECT_TRUE(tally("999", table.get(), &distinct));
	EXPECT_EQ(table->species[999].tally, 2);
}

} // namespace
