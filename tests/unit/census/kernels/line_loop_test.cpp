// SPDX-License-Identifier: ISC
// Every instruction set's line loop against the line rule written out
// plainly: the breaks of a chunk, and the batch splitter taking turns with
// the reader's general path. (The whole filter of each set is compared
// with the model by the differential test.)
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "census/input.h"
#include "census/kernels/dispatch.h"
#include "kernel_probes.h"
#include "memory_files.h"
#include "rule_lines.h"

namespace {

TEST(LineLoop, BreaksOf)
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
		for (const InstructionSet *set : runnable_sets())
			ASSERT_EQ(probes_of(*set).breaks_of(bytes), expected) << set->name << " round " << round;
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
		size_t n = set.kernels.next_names(in.at, names.data(), most);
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
TEST(LineLoop, SplitterAndGeneralPathTakeTurns)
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
		for (const InstructionSet *set : runnable_sets())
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
