// SPDX-License-Identifier: ISC
// Every instruction set's tally loops against plain references written
// here: the table's look-up, its tally step, and the counting loop over
// lines, the portable kernels among them. (The whole filter of each set is
// compared with the model by the differential test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "census/input.h"
#include "census/kernels/dispatch.h"
#include "census/overflow/overflow.h"
#include "census/species_table.h"
#include "kernel_probes.h"
#include "memory_files.h"
#include "padded_names.h"
#include "table_calls.h"

namespace {

struct FindCase {
	const char *what;
	std::vector<std::string> names; // records filled, in use or not
	int distinct;                   // how many of them are in use
	const char *sought;
	int expected;
};

TEST(TallyLoops, PlaceOfCases)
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
		{"name longer than any record", {std::string(LINE_SIZE - 1, 'x')}, 1, overlong.c_str(), -1},
	};
	for (const auto &c : cases) {
		auto table = table_of(c.names);
		EXPECT_EQ(find(c.sought, table.get(), c.distinct), c.expected) << c.what;
	}
}

TEST(TallyLoops, PlaceOfEveryPositionOfTablesOfManySizes)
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

TEST(TallyLoops, NewNamesAppendRepeatsCount)
{
	// An earlier, larger data set's records, sorted for its report.
	auto table = table_of({"stale", "Lynx", "left", "over"});
	std::qsort(table->species, 4, sizeof(Species), compare_species);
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

TEST(TallyLoops, LongestNameFits)
{
	std::string longest(LINE_SIZE - 1, 'x');
	auto table = table_of({});
	int distinct = 0;
	ASSERT_TRUE(tally(longest.c_str(), table.get(), &distinct));
	EXPECT_EQ(std::string(table->species[0].species_name), longest);
}

TEST(TallyLoops, FullTableRefusesNewNameOnly)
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

// What counting names in a fresh table leaves, and how many it took; with
// the names too long for a record, in byte order, when they pass it.
struct Counted {
	size_t taken;
	std::vector<std::pair<std::string, int64_t>> records;
	std::map<std::string, int64_t> past{};
};

// The tally step by the book: a linear scan of whole names from the first
// record, a new record at the end, a stop at a name new to a full table,
// and at one too long for a record unless long ones are counted past it.
Counted reference_tally(const std::vector<std::string> &names, bool long_pass = false)
{
	Counted t{0, {}};
	for (const auto &name : names) {
		if (name.size() >= static_cast<size_t>(LINE_SIZE)) {
			if (!long_pass)
				break;
			t.past[name]++;
			t.taken++;
			continue;
		}
		size_t i = 0;
		while (i < t.records.size() && t.records[i].first != name)
			i++;
		if (i < t.records.size()) {
			t.records[i].second++;
		} else if (t.records.size() == MAX_SPECIES) {
			break;
		} else {
			t.records.emplace_back(name, 1);
		}
		t.taken++;
	}
	return t;
}

// The records in use of a table.
std::vector<std::pair<std::string, int64_t>> records_of(const Census &census, int distinct)
{
	std::vector<std::pair<std::string, int64_t>> records;
	for (int i = 0; i < distinct; i++)
		records.emplace_back(census.species[i].species_name, census.species[i].tally);
	return records;
}

// What tally_names of the set in use leaves, given the names in pieces as
// the reader's batches come, each continuing the table.
Counted tally_all(const PaddedNames &padded)
{
	auto census = std::make_unique<Census>();
	int distinct = 0;
	size_t taken = 0;
	while (taken < padded.names.size()) {
		size_t piece = std::min<size_t>(37, padded.names.size() - taken);
		size_t took = probes_of(set_in_use()).tally_names(padded.names.data() + taken, piece, census.get(), &distinct);
		taken += took;
		if (took < piece)
			break;
	}
	return Counted{taken, records_of(*census, distinct)};
}

// What count_lines of the set in use leaves, reading the names as lines of
// a file with a block of block_size bytes: it stops at each block's end,
// where the reader's general path takes the line and hands back the next
// block. Some lines carry a NUL and more after their names, some end in
// CR LF. Names too long for a record go to the overflow, from the kernel
// or from the general path.
Counted count_text(const std::string &text, size_t block_size);

Counted count_lines_of(const std::vector<std::string> &names, size_t block_size)
{
	std::string text;
	for (size_t i = 0; i < names.size(); i++)
		text += names[i] + (i % 7 == 0 ? std::string("\0x\r\0", 4) : "") + (i % 3 == 0 ? "\r\n" : "\n");
	return count_text(text, block_size);
}

// The same for lines as they stand in text.
Counted count_text(const std::string &text, size_t block_size)
{
	OverflowPtr overflow = make_overflow(0);
	int fd = file_of(text);
	std::vector<char> block(block_size + INPUT_PAD);
	Input in{.fd = fd, .size = block_size, .tied = nullptr, .at = {.block = block.data()}};
	auto census = std::make_unique<Census>();
	int distinct = 0;
	size_t taken = 0;
	for (;;) {
		taken += kernels().count_lines(in.at, census.get(), &distinct, *overflow);
		std::string_view name;
		if (!next_name(in, &name))
			break;
		if (name.size() >= LINE_SIZE)
			count_in_overflow(*overflow, name);
		else if (!kernels().tally_key(key_for(name, census->secret), census.get(), &distinct))
			break;
		taken++;
	}
	close(fd);
	Counted got{taken, records_of(*census, distinct)};
	for_each_in_byte_order(*overflow, [&](std::string_view name, int64_t tally) { got.past[std::string(name)] = tally; });
	return got;
}

TEST(TallyLoops, TallyNamesAndLines)
{
	std::mt19937 random(7);
	for (int round = 0; round < 40; round++) {
		std::vector<std::string> names;
		int kinds = 1 + static_cast<int>(random() % 1200); // past the table's limit at times
		for (int i = 0; i < 3000; i++) {
			unsigned k = random() % static_cast<unsigned>(kinds);
			std::string name = "S" + std::to_string(k) + "_R1";
			if (k % 5 == 0)
				name = std::string(k % 31, 'x') + name.substr(0, 30 - k % 31);
			if (random() % 200 == 0)
				name = std::string(31 + random() % 5, 'L'); // too long for the table
			names.push_back(name);
		}
		Counted expected = reference_tally(names);
		Counted expected_lines = reference_tally(names, true);
		PaddedNames padded(names);
		for (const InstructionSet *set : runnable_sets()) {
			UsingSet using_set(*set);
			Counted got = tally_all(padded);
			ASSERT_EQ(got.taken, expected.taken) << set->name << " round " << round;
			ASSERT_EQ(got.records, expected.records) << set->name << " round " << round;
			for (size_t block : {size_t{61}, INPUT_SIZE}) {
				Counted lines = count_lines_of(names, block);
				ASSERT_EQ(lines.taken, expected_lines.taken) << set->name << " round " << round << " block " << block;
				ASSERT_EQ(lines.records, expected_lines.records) << set->name << " round " << round;
				ASSERT_EQ(lines.past, expected_lines.past) << set->name << " round " << round;
			}
			// A record made by this set is found by its look-up too.
			auto census = std::make_unique<Census>();
			int distinct = 0;
			probes_of(*set).tally_names(padded.names.data(), padded.names.size(), census.get(), &distinct);
			for (int i = 0; i < distinct; i++)
				ASSERT_EQ(find(census->species[i].species_name, census.get(), distinct), i) << set->name;
		}
	}
}

// A line's CR and NULs where a chunk of 64 bytes ends and the next begins:
// the loop finds the chunks' breaks apart, and must still drop the CR
// before a line feed and end the name at its NUL.
TEST(TallyLoops, LineEndsAcrossChunks)
{
	const std::string ends[] = {std::string("\r\n"), std::string("\0\r\n", 3), std::string("\0\0\n", 3),
				    std::string("\r\0\n", 3)};
	for (const std::string &end : ends)
		for (size_t before = 40; before < 70; before++) {
			// before bytes of short lines, then the line "bb" and its end
			size_t ones = (before - 2) / 2;
			std::string last(before - 2 * ones - 1, 'x');
			std::string text;
			std::vector<std::string> names;
			for (size_t i = 0; i < ones; i++) {
				text += "a\n";
				names.emplace_back("a");
			}
			text += last + "\n" + "bb" + end;
			for (int i = 0; i < 40; i++)
				text += "c\n";
			names.push_back(last);
			names.emplace_back(end[0] == '\r' && end[1] == '\0' ? "bb\r" : "bb");
			names.insert(names.end(), 40, "c");
			Counted expected = reference_tally(names, true);
			for (const InstructionSet *set : runnable_sets()) {
				UsingSet using_set(*set);
				for (size_t block : {size_t{61}, size_t{64}, size_t{128}, INPUT_SIZE}) {
					Counted got = count_text(text, block);
					ASSERT_EQ(got.taken, expected.taken) << set->name << " before " << before << " block " << block;
					ASSERT_EQ(got.records, expected.records) << set->name << " before " << before << " block " << block;
				}
			}
		}
}

} // namespace
