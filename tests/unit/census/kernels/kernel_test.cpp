// SPDX-License-Identifier: ISC
// Every instruction set's kernels against plain references written here:
// the line breaks, the look-up and the counting loops must agree, the
// portable kernels among them. (The whole filter of each set is compared
// with the model by the differential test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "kernel_probes.h"
#include "census/input.h"
#include "census/kernels/kernels.h"
#include "memory_files.h"
#include "census/overflow/overflow.h"
#include "padded_names.h"
#include "rule_lines.h"
#include "census/species_table.h"
#include "table_calls.h"

namespace {

// The instruction sets this CPU can run.
std::vector<const InstructionSet *> runnable()
{
	std::vector<const InstructionSet *> all;
	for (const InstructionSet *set : instruction_sets())
		if (set->runs_here())
			all.push_back(set);
	return all;
}

TEST(Variants, BreaksOf)
{
	std::mt19937 random(6);
	const char alphabet[] = {'a', '\n', '\0', '\r', 'z', '\xff', '\x0a', ' ', '\x80', '\x8a'};
	char bytes[64];
	for (int round = 0; round < 2000; round++) {
		for (char &b : bytes)
			b = alphabet[random() % sizeof alphabet];
		uint64_t expected = 0;
		for (int k = 0; k < 64; k++)
			expected |= static_cast<uint64_t>(bytes[k] == '\n' || bytes[k] == '\0') << k;
		for (const InstructionSet *set : runnable())
			ASSERT_EQ(probes_of(*set).breaks_of(bytes), expected) << set->name << " round " << round;
	}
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
	Overflow overflow;
	int fd = file_of(text);
	std::vector<char> block(block_size + INPUT_PAD);
	Input in{.fd = fd, .size = block_size, .tied = nullptr, .at = {.block = block.data()}};
	auto census = std::make_unique<Census>();
	int distinct = 0;
	size_t taken = 0;
	for (;;) {
		taken += kernels().count_lines(in.at, census.get(), &distinct, overflow);
		std::string_view name;
		if (!next_name(in, &name))
			break;
		if (name.size() >= LINE_SIZE)
			count_in_overflow(overflow, name);
		else if (!kernels().tally_key(key_for(name, census->key), census.get(), &distinct))
			break;
		taken++;
	}
	close(fd);
	Counted got{taken, records_of(*census, distinct)};
	for_each_in_byte_order(overflow, [&](std::string_view name, int64_t count) { got.past[std::string(name)] = count; });
	return got;
}

TEST(Variants, TallyNamesAndLines)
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
		for (const InstructionSet *set : runnable()) {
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
TEST(Variants, LineEndsAcrossChunks)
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
			for (const InstructionSet *set : runnable()) {
				UsingSet using_set(*set);
				for (size_t block : {size_t{61}, size_t{64}, size_t{128}, INPUT_SIZE}) {
					Counted got = count_text(text, block);
					ASSERT_EQ(got.taken, expected.taken) << set->name << " before " << before << " block " << block;
					ASSERT_EQ(got.records, expected.records) << set->name << " before " << before << " block " << block;
				}
			}
		}
}

// What the batch splitter of set and the reader's general path hand out,
// taking turns over text read with a block of block_size bytes: a line
// for the general path, then up to most for the splitter; and how many the
// splitter took.
std::pair<std::vector<std::string>, size_t> in_turns(const InstructionSet &set, const std::string &text,
						     size_t block_size, size_t most)
{
	int fd = file_of(text);
	std::vector<char> block(block_size + INPUT_PAD);
	Input in{.fd = fd, .size = block_size, .tied = nullptr, .at = {.block = block.data()}};
	std::vector<std::string> got;
	size_t split = 0;
	std::string_view name;
	std::vector<Name> names(most);
	while (next_name(in, &name)) {
		got.emplace_back(name);
		size_t n = set.kernels->next_names(in.at, names.data(), most);
		for (size_t j = 0; j < n; j++)
			got.emplace_back(names[j].bytes, names[j].size);
		split += n;
	}
	close(fd);
	return {got, split};
}

// The batch splitter and the reader's general path share the reader's
// place in its block. Taking turns they hand out each line once and in
// order, as the line rule names it; and with the whole input in the block,
// the splitter takes every line it can (one that ends in a line feed and
// does not end the data set), whatever the general path did before it.
TEST(Variants, SplitterAndGeneralPathTakeTurns)
{
	using namespace std::string_literals;
	const std::string longer(150, 'x');
	std::vector<std::string> texts = {
		"a\nb\nc\nd\ne\nf\ng\n",
		"a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf\r\ng",
		"a\0z\nb\nc\0\0\nd\ne\0\r\nf\ng\nh\0"s,
		"a\n\nb\nc\n\0x\nd\ne\nf\n\n\ng\nh\n"s,
		longer + "\n" + longer + "\r\na\nb\n" + longer + '\0' + longer + "\nc\nd\n" + longer,
	};
	// Short lines whose line feeds, NULs and CRs fall anywhere in a chunk
	// of 64 bytes, and across chunks.
	std::mt19937 random(8);
	const char alphabet[] = {'a', 'b', ' ', '\n', '\n', '\0', '\r'};
	for (int round = 0; round < 60; round++) {
		std::string text(1 + random() % 300, 'a');
		for (char &b : text)
			b = alphabet[random() % sizeof alphabet];
		texts.push_back(text);
	}
	for (size_t t = 0; t < texts.size(); t++) {
		const std::string &text = texts[t];
		const std::vector<RuleLine> lines = lines_by_the_rule(text);
		const size_t most = 1 + t % 3;
		std::vector<std::string> want;
		size_t can_split = 0;
		for (size_t i = 0; i < lines.size();) {
			want.push_back(lines[i++].name);
			for (size_t k = 0; k < most && i < lines.size() && lines[i].lf && !lines[i].name.empty(); k++, i++) {
				want.push_back(lines[i].name);
				can_split++;
			}
		}
		for (const InstructionSet *set : runnable())
			for (size_t size : block_sizes()) {
				auto [got, split] = in_turns(*set, text, size, most);
				ASSERT_EQ(got, want) << set->name << " text " << t << " block " << size;
				if (size == INPUT_SIZE) {
					ASSERT_EQ(split, can_split) << set->name << " text " << t;
				}
			}
	}
}

} // namespace
