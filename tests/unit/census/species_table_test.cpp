// SPDX-License-Identifier: ISC
// Unit tests for the census table: the byte order of its records, their
// sort, and their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "census/species_table.h"
#include "table_calls.h"

namespace {

struct CompareCase {
	const char *first;
	const char *second;
	int sign; // -1, 0 or 1
};

int sign_of(int n)
{
	return (n > 0) - (n < 0);
}

TEST(CompareSpecies, ByteOrder)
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
		EXPECT_EQ(sign_of(compare_species(&a, &b)), c.sign) << '"' << c.first << "\" vs \"" << c.second << '"';
		EXPECT_EQ(sign_of(compare_species(&b, &a)), -c.sign) << '"' << c.second << "\" vs \"" << c.first << '"';
	}
}

TEST(CompareSpecies, AgreesWithByteOrderOnRecordsTheTableMade)
{
	// compare_species reads the records' zero-padded names as words; byte_order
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
		ASSERT_EQ(sign_of(compare_species(&table->species[0], &table->species[second])), sign_of(byte_order(names[0], names[1])))
			<< '"' << names[0] << "\" vs \"" << names[1] << '"';
	}
}

TEST(CompareSpecies, SortsTableWithQsort)
{
	auto table = table_of({"lynx", "\xe9lan", "Lynx", " lynx", "Heron", "Her", "42"});
	std::qsort(table->species, 7, sizeof(Species), compare_species);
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
				sorted.emplace_back(species_name_of(table->species[order[i]]));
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
		sorted.emplace_back(species_name_of(table->species[order[i]]));
	std::sort(names.begin(), names.end());
	EXPECT_EQ(sorted, names);
}

TEST(SpeciesNameOf, GivesEverySize)
{
	for (size_t size = 1; size < LINE_SIZE; size++) {
		std::string name(size, '\xff');
		name[0] = 'a';
		auto table = table_of({name});
		EXPECT_EQ(species_name_of(table->species[0]), name) << size;
		EXPECT_EQ(species_name_size(table->species[0]), size);
	}
}

} // namespace
