// SPDX-License-Identifier: ISC
// Unit tests for the census table and the way of a name: find, compare,
// the tally step, count_name and the overflow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cpu.h"
#include "memory_files.h"
#include "overflow.h"
#include "padded_names.h"
#include "species_table.h"
#include "table_calls.h"
#include "tally.h"

namespace {

// Allocations made while counting is on; the table must make none.
bool counting = false;
int allocations = 0;

} // namespace

// The replacement pair below is matched; gcc cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(size_t size)
{
	if (counting)
		allocations++;
	if (void *p = std::malloc(size ? size : 1))
		return p;
	throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
	std::free(p);
}

void operator delete(void *p, size_t) noexcept
{
	std::free(p);
}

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
		EXPECT_EQ(name_size(table->species[0]), size);
	}
}

TEST(Tally, NewNamesAppendRepeatsCount)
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

TEST(Tally, LongestNameFits)
{
	std::string longest(LINE_SIZE - 1, 'x');
	auto table = table_of({});
	int distinct = 0;
	ASSERT_TRUE(tally(longest.c_str(), table.get(), &distinct));
	EXPECT_EQ(std::string(table->species[0].species_name), longest);
}

TEST(Tally, FullTableRefusesNewNameOnly)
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

// A fresh table and tally for each test of count_name, and the counts it
// ends with.
class CountName : public ::testing::Test {
protected:
	std::unique_ptr<Census> table = std::make_unique<Census>();
	Tally tally;

	void SetUp() override { tally.census = table.get(); }

	// Counts the names, as the reader hands them out, as one data set.
	void count_all(const PaddedNames &names)
	{
		for (size_t i = 0; i < names.names.size(); i++)
			count_name(names.view(i), tally);
	}

	void count_all(const std::vector<std::string> &names) { count_all(PaddedNames(names)); }

	// The overflow's count of name, or 0.
	int64_t in_overflow(const std::string &name)
	{
		std::map<std::string, int64_t> counts;
		for (const Ranked &entry : in_byte_order(tally.overflow)) {
			Counted c = counted(tally.overflow, entry);
			counts[std::string(c.name)] = c.tally;
		}
		return count_in(counts, name);
	}
};

TEST_F(CountName, LongNamesGoToOverflow)
{
	std::string name31(LINE_SIZE, 'a'), name30(LINE_SIZE - 1, 'a');
	count_all({name31, name30, name31, "b"});

	EXPECT_EQ(tally.distinct, 2);
	EXPECT_EQ(std::string(table->species[0].species_name), name30);
	ASSERT_EQ(tally.overflow.count, 1u);
	EXPECT_EQ(in_overflow(name31), 2);
}

TEST_F(CountName, PastTheTableNamesGoToOverflow)
{
	std::vector<std::string> names;
	for (int i = 0; i < MAX_SPECIES; i++)
		names.push_back("n" + std::to_string(i));
	count_all(names);
	count_all({"n0", "n999"});
	ASSERT_EQ(tally.distinct, MAX_SPECIES); // the table holds every name that fitted
	EXPECT_EQ(tally.overflow.count, 0u);
	EXPECT_FALSE(tally.full);

	count_all({"n1000", "n1001", "n0", "n1001", "n1001", "n999"});
	// The name that found the table full moved its records to entries,
	// their counts with them, and the table's prefix ended.
	EXPECT_TRUE(tally.full);
	EXPECT_EQ(tally.distinct, 0);
	ASSERT_EQ(tally.overflow.count, size_t{MAX_SPECIES} + 2);
	EXPECT_EQ(in_overflow("n0"), 3);
	EXPECT_EQ(in_overflow("n1"), 1);
	EXPECT_EQ(in_overflow("n999"), 3);
	EXPECT_EQ(in_overflow("n1000"), 1);
	EXPECT_EQ(in_overflow("n1001"), 3);
	EXPECT_EQ(in_overflow("n1002"), 0);
}

TEST_F(CountName, ManyNamesPastTheTableKeepTheirCounts)
{
	// Enough names to grow the slots several times, each counted as often
	// as its number says, modulo 4.
	auto name_of_number = [](int i) { return (i % 7 == 0 ? std::string(40, 'L') : "s") + std::to_string(i); };
	std::vector<std::string> names;
	for (int round = 0; round < 4; round++)
		for (int i = 0; i < 20000; i++)
			if (i % 4 >= round)
				names.push_back(name_of_number(i));
	count_all(names);

	ASSERT_TRUE(tally.full);
	// The walk over the arena's blocks finds every entry, with its count.
	std::vector<Ranked> order = in_byte_order(tally.overflow);
	EXPECT_EQ(order.size(), 20000u); // the table's records among them
	EXPECT_EQ(order.size(), tally.overflow.count);
	for (const Ranked &entry : order) {
		Counted c = counted(tally.overflow, entry);
		int i = std::stoi(std::string(c.name.substr(c.name.find_first_of("0123456789"))));
		ASSERT_EQ(c.name, name_of_number(i));
		ASSERT_EQ(c.tally, i % 4 + 1) << c.name;
	}
}

TEST_F(CountName, EachDataSetStartsWithAnEmptyOverflow)
{
	// Data sets past the table in turn, smaller and larger than the one
	// before and sharing its names: the memory kept from one to the next
	// holds none of its names or counts. Short names fill the table.
	struct Set {
		int names;
		bool long_names;
	};
	for (Set set : {Set{5000, true}, Set{3, true}, Set{0, true}, Set{1500, false}, Set{40000, true},
			Set{20000, true}, Set{1, true}, Set{1200, false}, Set{1200, false}}) {
		start_data_set(tally);
		auto name = [&set](int i) { return (set.long_names ? std::string(LINE_SIZE, 'L') : "s") + std::to_string(i); };
		std::vector<std::string> lines;
		for (int i = 0; i < set.names; i++)
			lines.insert(lines.end(), i % 2 + 1, name(i));
		count_all(lines);
		std::map<std::string, int64_t> counts = counts_of(tally);
		for (int i : {0, set.names / 2, set.names - 1, set.names, 4999, 39999})
			ASSERT_EQ(count_in(counts, name(i)), i >= 0 && i < set.names ? i % 2 + 1 : 0)
				<< set.names << " names, " << name(i);
		EXPECT_EQ(counts.size(), static_cast<size_t>(set.names));
	}
}

TEST_F(CountName, NoHeapWithinLimits)
{
	std::vector<std::string> names;
	for (int i = 0; i < MAX_SPECIES; i++)
		names.push_back(std::string(i % 27, 'x') + std::to_string(i));
	PaddedNames padded(names);

	allocations = 0;
	counting = true;
	count_all(padded);
	count_all(padded);
	counting = false;
	EXPECT_EQ(allocations, 0);
	EXPECT_EQ(tally.distinct, MAX_SPECIES);
	EXPECT_EQ(tally.overflow.count, 0u);
}

TEST_F(CountName, OverflowLookupBuildsNoString)
{
	std::string longest(200, 'y');
	count_name(longest, tally);

	allocations = 0;
	counting = true;
	count_name(longest, tally);
	counting = false;
	EXPECT_EQ(allocations, 0);
	EXPECT_EQ(in_overflow(longest), 2);
}

TEST_F(CountName, NameTooLongForTheArenaTakesItsString)
{
	std::string movable(ARENA_NAME_MAX + 1, 'z');
	const char *bytes = movable.data();
	count_name(movable, tally, &movable);
	ASSERT_EQ(tally.overflow.long_names.size(), 1u);
	EXPECT_EQ(tally.overflow.long_names[0].data(), bytes); // taken, not copied
	EXPECT_EQ(in_overflow(std::string(ARENA_NAME_MAX + 1, 'z')), 1);
}

// Names past the table in shapes that the sort must take apart beyond the
// twenty bytes a Ranked holds: shared prefixes of every length, names that
// are prefixes of others at the window's edges, bytes above 0x7f where the
// window's words meet, and names kept outside the arena.
TEST(Report, PastTheTableNamesComeInByteOrder)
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
