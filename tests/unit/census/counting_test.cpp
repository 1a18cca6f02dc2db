// SPDX-License-Identifier: ISC
// Unit tests for count_name: names in the table while they fit, in the
// overflow past its limits and once the table is full, and no heap within
// the limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "census/counting.h"
#include "census/input.h"
#include "census/overflow/arena.h"
#include "census/overflow/overflow.h"
#include "census/species_table.h"
#include "kernel_probes.h"
#include "memory_files.h"
#include "padded_names.h"
#include "table_calls.h"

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

// A fresh table and counts for each test of count_name, and the counts it
// ends with.
class CountName : public ::testing::Test {
protected:
	std::unique_ptr<Census> table = std::make_unique<Census>();
	DataSetCounts data_set = data_set_counts(table.get());

	// Counts the names, as the reader hands them out, as one data set.
	void count_all(const PaddedNames &names)
	{
		for (size_t i = 0; i < names.names.size(); i++)
			count_name(names.view(i), data_set);
	}

	void count_all(const std::vector<std::string> &names) { count_all(PaddedNames(names)); }

	// The overflow's count of name, or 0.
	int64_t in_overflow(const std::string &name)
	{
		std::map<std::string, int64_t> counts;
		for_each_in_byte_order(*data_set.overflow,
				       [&counts](std::string_view name, int64_t tally) { counts[std::string(name)] = tally; });
		return count_in(counts, name);
	}
};

TEST_F(CountName, LongNamesGoToOverflow)
{
	std::string name31(LINE_SIZE, 'a'), name30(LINE_SIZE - 1, 'a');
	count_all({name31, name30, name31, "b"});

	EXPECT_EQ(data_set.distinct, 2);
	EXPECT_EQ(std::string(table->species[0].species_name), name30);
	ASSERT_EQ(overflow_size(*data_set.overflow), 1u);
	EXPECT_EQ(in_overflow(name31), 2);
}

TEST_F(CountName, PastTheTableNamesGoToOverflow)
{
	std::vector<std::string> names;
	for (int i = 0; i < MAX_SPECIES; i++)
		names.push_back("n" + std::to_string(i));
	count_all(names);
	count_all({"n0", "n999"});
	ASSERT_EQ(data_set.distinct, MAX_SPECIES); // the table holds every name that fitted
	EXPECT_EQ(overflow_size(*data_set.overflow), 0u);

	count_all({"n1000", "n1001", "n0", "n1001", "n1001", "n999"});
	// The full table keeps its names and their counts; the overflow takes
	// the names new to it, and those alone.
	EXPECT_EQ(data_set.distinct, MAX_SPECIES);
	ASSERT_EQ(overflow_size(*data_set.overflow), 2u);
	std::map<std::string, int64_t> counts = counts_of(data_set);
	EXPECT_EQ(count_in(counts, "n0"), 3);
	EXPECT_EQ(count_in(counts, "n1"), 1);
	EXPECT_EQ(count_in(counts, "n999"), 3);
	EXPECT_EQ(in_overflow("n1000"), 1);
	EXPECT_EQ(in_overflow("n1001"), 3);
	EXPECT_EQ(count_in(counts, "n1002"), 0);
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

	ASSERT_EQ(data_set.distinct, MAX_SPECIES);
	// The walk over the arena's blocks finds every entry, with its count;
	// with the table's records, every name.
	size_t visited = 0;
	for_each_in_byte_order(*data_set.overflow, [&](std::string_view name, int64_t tally) {
		visited++;
		int i = std::stoi(std::string(name.substr(name.find_first_of("0123456789"))));
		ASSERT_EQ(name, name_of_number(i));
		ASSERT_EQ(tally, i % 4 + 1) << name;
	});
	EXPECT_EQ(visited, overflow_size(*data_set.overflow));
	std::map<std::string, int64_t> counts = counts_of(data_set);
	ASSERT_EQ(counts.size(), 20000u);
	for (int i = 0; i < 20000; i++)
		ASSERT_EQ(count_in(counts, name_of_number(i)), i % 4 + 1) << name_of_number(i);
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
		start_data_set(data_set);
		auto name = [&set](int i) { return (set.long_names ? std::string(LINE_SIZE, 'L') : "s") + std::to_string(i); };
		std::vector<std::string> lines;
		for (int i = 0; i < set.names; i++)
			lines.insert(lines.end(), i % 2 + 1, name(i));
		count_all(lines);
		std::map<std::string, int64_t> counts = counts_of(data_set);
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
	EXPECT_EQ(data_set.distinct, MAX_SPECIES);
	EXPECT_EQ(overflow_size(*data_set.overflow), 0u);
}

TEST_F(CountName, OverflowLookupBuildsNoString)
{
	std::string longest(200, 'y');
	count_name(longest, data_set);

	allocations = 0;
	counting = true;
	count_name(longest, data_set);
	counting = false;
	EXPECT_EQ(allocations, 0);
	EXPECT_EQ(in_overflow(longest), 2);
}

TEST_F(CountName, NameTooLongForTheArenaTakesItsString)
{
	std::string movable(ARENA_NAME_MAX + 1, 'z');
	const char *bytes = movable.data();
	count_name(movable, data_set, &movable);
	size_t visited = 0;
	for_each_in_byte_order(*data_set.overflow, [&](std::string_view name, int64_t tally) {
		visited++;
		EXPECT_EQ(name.data(), bytes); // taken, not copied
		EXPECT_EQ(name, std::string(ARENA_NAME_MAX + 1, 'z'));
		EXPECT_EQ(tally, 1);
	});
	EXPECT_EQ(visited, 1u);
}

// Counts text, a data set and what follows it, with the kernels in use and
// a block of block_size bytes, in a table started afresh for a run; returns
// its lines, and leaves the counts in data_set.
int64_t count_text(const std::string &text, size_t block_size, Census *census, DataSetCounts &data_set)
{
	start_table(census, TEST_SEED);
	data_set = data_set_counts(census);
	start_data_set(data_set);
	int fd = file_of(text);
	std::vector<char> block(block_size + INPUT_PAD);
	Input in{.fd = fd, .size = block_size, .tied = nullptr, .at = {.block = block.data()}};
	int64_t total = count_data_set(in, data_set);
	close(fd);
	return total;
}

// Counts text with every instruction set's kernels at each of block_sizes,
// and hands check where it was, the lines counted and the counts.
template <class Check>
void count_text_everywhere(const std::string &text, std::initializer_list<size_t> block_sizes, Check check)
{
	for (const InstructionSet *set : instruction_sets()) {
		UsingSet using_set(*set);
		for (size_t block_size : block_sizes) {
			auto census = std::make_unique<Census>();
			DataSetCounts data_set = data_set_counts(census.get());
			int64_t lines = count_text(text, block_size, census.get(), data_set);
			check(std::string(set->name) + ", block " + std::to_string(block_size), block_size, lines, data_set);
		}
	}
}

// Every way into the overflow finds a name's one entry, and none takes a
// name the table holds: a kernel's name too long for a record, the full
// table's records handed over with their tallies, the batches past it and
// the reader's general path, with every instruction set's kernels and at
// blocks that split the lines anywhere. A path that placed names by a hash
// of its own would count them twice.
TEST(CountDataSet, EveryPathFindsANamesOneEntry)
{
	const std::string long_name(40, 'L');
	auto short_name = [](int i) { return "n" + std::to_string(i); };
	auto before = [](int i) { return 1 + i % 3; }; // a record's tally at the hand-off
	std::string text = long_name + "\n"; // before the table is full
	int64_t lines = 1;
	for (int pass = 0; pass < 3; pass++)
		for (int i = 0; i < MAX_SPECIES; i++)
			if (before(i) > pass) {
				text += short_name(i) + "\n";
				lines++;
			}
	text += "new\n"; // finds the table full
	lines++;
	for (int round = 0; round < 3; round++) {
		for (int i = 0; i < MAX_SPECIES; i += 7, lines++)
			text += short_name(i) + (i % 2 == 0 ? "\r\n" : "\n");
		text += long_name + "\nnew\n";
		lines += 2;
	}
	text += "\nafter\n";
	count_text_everywhere(text, {INPUT_SIZE, size_t{61}, size_t{7}},
			      [&](const std::string &where, size_t block_size, int64_t counted, DataSetCounts &data_set) {
		ASSERT_EQ(counted, lines) << where;
		// Small blocks stop the fast path often: the table is handed over
		// at the first new name, where the whole block keeps it.
		ASSERT_EQ(data_set.handed_off, block_size < 64) << where;
		ASSERT_EQ(data_set.distinct, data_set.handed_off ? 0 : MAX_SPECIES) << where;
		ASSERT_EQ(overflow_size(*data_set.overflow), data_set.handed_off ? MAX_SPECIES + 2u : 2u) << where;
		std::map<std::string, int64_t> counts = counts_of(data_set);
		EXPECT_EQ(count_in(counts, long_name), 4) << where;
		EXPECT_EQ(count_in(counts, "new"), 4) << where;
		for (int i = 0; i < MAX_SPECIES; i++)
			ASSERT_EQ(count_in(counts, short_name(i)), before(i) + (i % 7 == 0 ? 3 : 0)) << short_name(i) << ", " << where;
	});
}

// Past a full table, runs of names new to it and runs of its own take
// turns: the hand-off in the first run of new names, with the tallies the
// records have then, and the batches after it, keep every count.
TEST(CountDataSet, NewNamesAndTheTablesOwnTakeTurnsPastAFullTable)
{
	auto table_name = [](int i) { return "t" + std::to_string(i); };
	auto new_name = [](int i) { return "new" + std::to_string(i); };
	std::map<std::string, int64_t> expected;
	std::string text;
	int64_t lines = 0;
	auto add = [&](const std::string &name) {
		text += name + "\n";
		expected[name]++;
		lines++;
	};
	for (int i = 0; i < MAX_SPECIES; i++)
		add(table_name(i));
	for (int i = 0; i < MAX_SPECIES; i += 2)
		add(table_name(i));
	for (int run = 0; run < 4; run++) {
		for (int i = 0; i < 700; i++)
			add(new_name(i * 3 + run % 2)); // half of them new in runs 2 and 3
		for (int i = 0; i < 2000; i++)
			add(table_name(i * 13 % MAX_SPECIES));
	}
	text += "\n";
	count_text_everywhere(text, {INPUT_SIZE, size_t{4096}, size_t{61}},
			      [&](const std::string &where, size_t, int64_t counted, DataSetCounts &data_set) {
		ASSERT_EQ(counted, lines) << where;
		ASSERT_TRUE(data_set.handed_off) << where;
		ASSERT_EQ(counts_of(data_set), expected) << where;
	});
}

} // namespace
