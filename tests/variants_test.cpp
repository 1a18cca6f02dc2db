// SPDX-License-Identifier: ISC
// Every vector variant of the per-line loops against the plain one: the
// scan, the line breaks, the tally loop and the whole filter must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "census.h"
#include "cpu.h"
#include "input.h"
#include "memory_files.h"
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

TEST(Variants, NextFingerprint)
{
	std::mt19937 random(5);
	alignas(64) uint16_t fingerprint[MAX_SPECIES + SCAN_BLOCK];
	for (int round = 0; round < 300; round++) {
		// Few values, so that hits are common, stale ones past n too.
		for (auto &f : fingerprint)
			f = static_cast<uint16_t>(random() % 7);
		int n = static_cast<int>(random() % (MAX_SPECIES + 1));
		int from = n > 0 ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0;
		auto want = static_cast<uint16_t>(random() % 8);
		int expected = next_fingerprint(Isa::plain, fingerprint, from, n, want);
		for (Isa isa : runnable())
			ASSERT_EQ(next_fingerprint(isa, fingerprint, from, n, want), expected)
				<< isa_name(isa) << " n " << n << " from " << from << " want " << want;
	}
}

TEST(Variants, BreaksOf)
{
	std::mt19937 random(6);
	const char alphabet[] = {'a', '\n', '\0', '\r', 'z', '\xff', '\x0a', ' '};
	char bytes[64];
	for (int round = 0; round < 2000; round++) {
		for (char &b : bytes)
			b = alphabet[random() % sizeof alphabet];
		uint64_t expected = breaks_of(Isa::plain, bytes);
		for (Isa isa : runnable())
			ASSERT_EQ(breaks_of(isa, bytes), expected) << isa_name(isa) << " round " << round;
	}
}

// Names as the reader hands them out, with readable bytes after each.
struct Names {
	std::vector<std::string> padded;
	std::vector<std::string_view> views;

	explicit Names(const std::vector<std::string> &names)
	{
		for (const auto &name : names)
			padded.push_back(name + std::string(KEY_READ, '#'));
		for (size_t i = 0; i < names.size(); i++)
			views.emplace_back(padded[i].data(), names[i].size());
	}
};

// What tally_names leaves in a fresh table, and how many it took.
struct Tallied {
	size_t taken;
	int distinct;
	std::vector<std::pair<std::string, int64_t>> records;
};

Tallied tally_all(const Names &names)
{
	auto census = std::make_unique<Census>();
	int distinct = 0;
	size_t taken = 0;
	// In pieces, as the reader's batches come, each continuing the table.
	while (taken < names.views.size()) {
		size_t piece = std::min<size_t>(37, names.views.size() - taken);
		size_t took = tally_names(names.views.data() + taken, piece, census.get(), &distinct);
		taken += took;
		if (took < piece)
			break;
	}
	Tallied t{taken, distinct, {}};
	for (int i = 0; i < distinct; i++)
		t.records.emplace_back(census->species[i].species_name, census->species[i].tally);
	return t;
}

TEST(Variants, TallyNames)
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
		Names padded(names);
		Tallied expected;
		{
			UsingIsa plain(Isa::plain);
			expected = tally_all(padded);
		}
		for (Isa isa : runnable()) {
			UsingIsa using_isa(isa);
			Tallied got = tally_all(padded);
			ASSERT_EQ(got.taken, expected.taken) << isa_name(isa) << " round " << round;
			for (size_t r = 0; r < std::min(got.records.size(), expected.records.size()); r++)
				ASSERT_EQ(got.records[r], expected.records[r]) << isa_name(isa) << " round " << round << " record " << r;
			ASSERT_EQ(got.distinct, expected.distinct) << isa_name(isa) << " round " << round;
			// A record made by this variant is found by find's scan too.
			auto census = std::make_unique<Census>();
			int distinct = 0;
			tally_names(padded.views.data(), padded.views.size(), census.get(), &distinct);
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
