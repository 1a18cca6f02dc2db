// SPDX-License-Identifier: ISC
// Every instruction set's kernels against plain references written here:
// the scan, the line breaks, the tally loops and the whole filter must
// agree, the portable kernels among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "census.h"
#include "cpu.h"
#include "input.h"
#include "kernels.h"
#include "memory_files.h"
#include "padded_names.h"
#include "species_table.h"

namespace {

// The instruction sets this CPU can run, plain first.
std::vector<Isa> runnable()
{
	std::vector<Isa> all;
	for (Isa isa : ALL_ISAS)
		if (cpu_has(isa))
			all.push_back(isa);
	return all;
}

// Sets the instruction set for a scope, and puts the widest back after it.
struct UsingIsa {
	Isa before = active_isa();
	explicit UsingIsa(Isa isa) { use_isa(isa); }
	~UsingIsa() { use_isa(before); }
	UsingIsa(const UsingIsa &) = delete;
	UsingIsa &operator=(const UsingIsa &) = delete;
};

// The first of fingerprint[from, n) equal to want, or n, one at a time.
int reference_next(const uint16_t *fingerprint, int from, int n, uint16_t want)
{
	for (int i = from; i < n; i++)
		if (fingerprint[i] == want)
			return i;
	return n;
}

TEST(Variants, NextFingerprint)
{
	std::mt19937 random(5);
	alignas(64) uint16_t fingerprint[MAX_SPECIES + 2 * SCAN_BLOCK];
	for (int round = 0; round < 600; round++) {
		// Few values, so that hits are common, stale ones past n too; or
		// more, so that a scan often runs through many steps to a stale
		// hit past n, or to none.
		unsigned values = round % 2 == 0 ? 7 : 300;
		for (auto &f : fingerprint)
			f = static_cast<uint16_t>(random() % values);
		int n = static_cast<int>(random() % (MAX_SPECIES + 1));
		int from = n > 0 ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0;
		auto want = static_cast<uint16_t>(random() % (values + 1));
		int expected = reference_next(fingerprint, from, n, want);
		for (Isa isa : runnable())
			ASSERT_EQ(kernels_of(isa).next_fingerprint(fingerprint, from, n, want), expected)
				<< isa_name(isa) << " n " << n << " from " << from << " want " << want;
	}
	// Fingerprints whose two bytes differ, so that lanes read in the wrong
	// byte order or split across lanes are told apart.
	for (int i = 0; i < MAX_SPECIES + 2 * SCAN_BLOCK; i++)
		fingerprint[i] = static_cast<uint16_t>(0x0100 * (i % 251) + i % 241);
	for (int i = 0; i < MAX_SPECIES; i += 7)
		for (Isa isa : runnable())
			ASSERT_EQ(kernels_of(isa).next_fingerprint(fingerprint, 0, MAX_SPECIES, fingerprint[i]),
				  reference_next(fingerprint, 0, MAX_SPECIES, fingerprint[i]))
				<< isa_name(isa) << " at " << i;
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
		for (Isa isa : runnable())
			ASSERT_EQ(kernels_of(isa).breaks_of(bytes), expected) << isa_name(isa) << " round " << round;
	}
}

// What counting names in a fresh table leaves, and how many it took.
struct Tallied {
	size_t taken;
	std::vector<std::pair<std::string, int64_t>> records;
};

// The tally step by the book: a linear scan of whole names from the first
// record, a new record at the end, a stop at a name too long for a record
// or new to a full table.
Tallied reference_tally(const std::vector<std::string> &names)
{
	Tallied t{0, {}};
	for (const auto &name : names) {
		if (name.size() >= static_cast<size_t>(LINE_SIZE))
			break;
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

// What tally_names of isa leaves, given the names in pieces as the
// reader's batches come, each continuing the table.
Tallied tally_all(Isa isa, const PaddedNames &padded)
{
	auto census = std::make_unique<Census>();
	int distinct = 0;
	size_t taken = 0;
	while (taken < padded.names.size()) {
		size_t piece = std::min<size_t>(37, padded.names.size() - taken);
		size_t took = kernels_of(isa).tally_names(padded.names.data() + taken, piece, census.get(), &distinct);
		taken += took;
		if (took < piece)
			break;
	}
	return Tallied{taken, records_of(*census, distinct)};
}

// What tally_lines of isa leaves, reading the names as lines of a file
// with a block of block_size bytes: it stops at each block's end, where
// the reader's general path takes the line and hands back the next block.
Tallied tally_lines_of(Isa isa, const std::vector<std::string> &names, size_t block_size)
{
	std::string text;
	for (size_t i = 0; i < names.size(); i++)
		text += names[i] + (i % 3 == 0 ? "\r\n" : "\n");
	int fd = file_of(text);
	std::vector<char> block(block_size + INPUT_PAD);
	Input in{.fd = fd, .block = block.data(), .size = block_size, .tied = nullptr};
	auto census = std::make_unique<Census>();
	int distinct = 0;
	size_t taken = 0;
	for (;;) {
		taken += kernels_of(isa).tally_lines(in, census.get(), &distinct);
		std::string_view name;
		if (!next_name(in, &name))
			break;
		Key key = key_of(name.data(), name.size() < LINE_SIZE ? name.size() : 0, census->seed);
		if (name.size() >= LINE_SIZE || !kernels_of(isa).tally_step(key, census.get(), &distinct))
			break;
		taken++;
	}
	close(fd);
	return Tallied{taken, records_of(*census, distinct)};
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
		Tallied expected = reference_tally(names);
		PaddedNames padded(names);
		for (Isa isa : runnable()) {
			Tallied got = tally_all(isa, padded);
			ASSERT_EQ(got.taken, expected.taken) << isa_name(isa) << " round " << round;
			ASSERT_EQ(got.records, expected.records) << isa_name(isa) << " round " << round;
			for (size_t block : {size_t{61}, INPUT_SIZE}) {
				Tallied lines = tally_lines_of(isa, names, block);
				ASSERT_EQ(lines.taken, expected.taken) << isa_name(isa) << " round " << round << " block " << block;
				ASSERT_EQ(lines.records, expected.records) << isa_name(isa) << " round " << round;
			}
			// A record made by this set is found by find's scan too.
			UsingIsa using_isa(isa);
			auto census = std::make_unique<Census>();
			int distinct = 0;
			kernels().tally_names(padded.names.data(), padded.names.size(), census.get(), &distinct);
			for (int i = 0; i < distinct; i++)
				ASSERT_EQ(find(census->species[i].species_name, census.get(), distinct), i) << isa_name(isa);
		}
	}
}

// The whole filter's output for input.
std::string report_of(const std::string &input)
{
	return run_census(input).out;
}

TEST(Variants, WholeFilter)
{
	std::mt19937 random(8);
	for (int round = 0; round < 12; round++) {
		std::string input = "3\n\n";
		for (int set = 0; set < 3; set++) {
			int kinds = 1 + static_cast<int>(random() % 1500);
			for (int i = 0; i < 4000; i++) {
				unsigned k = random() % static_cast<unsigned>(kinds);
				input += (k % 9 == 0 ? std::string(40, 'G') : "Carex ") + std::to_string(k);
				input += random() % 10 == 0 ? "\r\n" : "\n";
			}
			input += "\n";
		}
		std::string expected;
		{
			UsingIsa plain(Isa::plain);
			expected = report_of(input);
		}
		for (Isa isa : runnable()) {
			UsingIsa using_isa(isa);
			// Compared line by line, so that a failure shows one line.
			std::string got = report_of(input);
			size_t at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin();
			size_t line = got.rfind('\n', at == 0 ? 0 : at - 1);
			line = line == std::string::npos ? 0 : line + 1;
			ASSERT_EQ(got.substr(line, 60), expected.substr(line, 60)) << isa_name(isa) << " round " << round;
			ASSERT_EQ(got.size(), expected.size()) << isa_name(isa) << " round " << round;
		}
	}
}

} // namespace
