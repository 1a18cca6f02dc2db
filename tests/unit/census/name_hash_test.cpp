// SPDX-License-Identifier: ISC
// The names' hash, as each instruction set makes it: its bits spread on
// the families of names users have, and names made to share a first slot
// in the table under one seed are counted apart under it and share no
// more than random names under another. (The overflow's index under such
// names is tested in hash_index_test.cpp and overflow_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "census/name_hash.h"
#include "census/species_table.h"
#include "colliding_names.h"
#include "kernel_probes.h"
#include "padded_names.h"
#include "table_calls.h"

namespace {

constexpr uint64_t SEEDS[] = {0, 0x9e3779b97f4a7c15u, 20261218};

// The bits of a name's hash that choose its first slot in the table.
constexpr uint64_t FIRST_SLOT = ~uint64_t{0} << (64 - SLOT_BITS);

// Pairs of names whose hashes agree in the bits that mask keeps.
size_t pairs_sharing(const std::vector<std::string> &names, uint64_t seed, uint64_t mask)
{
	std::vector<uint64_t> kept;
	for (const auto &name : names)
		kept.push_back(hash_of(name, seed) & mask);
	std::sort(kept.begin(), kept.end());
	size_t pairs = 0;
	for (size_t i = 0, j; i < kept.size(); i = j) {
		for (j = i; j < kept.size() && kept[j] == kept[i]; j++)
			;
		pairs += (j - i) * (j - i - 1) / 2;
	}
	return pairs;
}

struct Family {
	const char *what;
	std::vector<std::string> names;
};

// The families of names the issue named, some thousands of each.
std::vector<Family> families()
{
	std::vector<Family> all(6);
	all[0].what = "decimal numbers";
	all[1].what = "codes S0001_R1";
	all[2].what = "codes R1_S0001";
	all[3].what = "n?NNNz";
	for (int i = 1; i <= 5000; i++) {
		all[0].names.push_back(named("%d", i));
		all[1].names.push_back(named("S%04d_R%d", i % 10000, 1 + i / 10000));
		all[2].names.push_back(named("R%d_S%04d", 1 + i / 10000, i % 10000));
		all[3].names.push_back(named("n%c%03dz", 'a' + i / 1000, i % 1000));
	}
	all[4].what = "one byte differs, at each position";
	const std::string base = "Sylvia atricapilla atricapilla";
	for (size_t at = 0; at < base.size(); at++)
		for (int byte = 1; byte < 256; byte++)
			if (byte != '\n' && byte != base[at]) {
				std::string name = base;
				name[at] = static_cast<char>(byte);
				all[4].names.push_back(name);
			}
	all[5].what = "every length from 1 to 30";
	const std::string letters = "abcdefghijklmnopqrstuvwxyz0123";
	for (size_t length = 1; length <= 30; length++)
		for (int last = 33; last < 127; last++)
			all[5].names.push_back(letters.substr(0, length - 1) + static_cast<char>(last));
	return all;
}

TEST(NameHash, SpreadOnFamiliesOfNames)
{
	// Random hashes give about n^2 / 2 / 2^16 pairs that share 16 bits; a
	// family may give at most twice that, both in the high bits that place
	// a name among the table's slots and in the low ones that place it
	// among the overflow's, with every instruction set's hash.
	for (const InstructionSet *set : instruction_sets()) {
		if (!set->runs_here())
			continue;
		UsingSet using_set(*set);
		for (const Family &family : families()) {
			double n = static_cast<double>(family.names.size());
			double random = n * (n - 1) / 2 / 65536;
			for (uint64_t seed : SEEDS)
				for (uint64_t mask : {uint64_t{0xffff} << 48, uint64_t{0xffff}}) {
					size_t pairs = pairs_sharing(family.names, seed, mask);
					EXPECT_LE(static_cast<double>(pairs), 2 * random)
						<< set->name << ", " << family.what << ": " << family.names.size() << " names, seed "
						<< seed << ", mask " << std::hex << mask;
				}
		}
	}
}

TEST(NameHash, TwoNamesThatShareAFirstSlotAreTwoRecords)
{
	auto census = std::make_unique<Census>();
	census->secret = hash_secret(3);
	std::vector<std::string> pair = colliding(2, 3, FIRST_SLOT);
	ASSERT_NE(pair[0], pair[1]);
	int distinct = 0;
	for (const auto &name : {pair[0], pair[1], pair[1]})
		ASSERT_TRUE(tally(name.c_str(), census.get(), &distinct));
	ASSERT_EQ(distinct, 2);
	size_t first = first_slot(hash_of(pair[0], 3));
	EXPECT_EQ(census->slot[first], 1);
	EXPECT_EQ(census->slot[next_slot(first)], 2);
	EXPECT_EQ(find(pair[0].c_str(), census.get(), distinct), 0);
	EXPECT_EQ(find(pair[1].c_str(), census.get(), distinct), 1);
	EXPECT_EQ(census->species[0].tally, 1);
	EXPECT_EQ(census->species[1].tally, 2);
}

TEST(NameHash, NamesMadeToShareAFirstSlot)
{
	// Under the seed they were made for, the look-up goes past every one,
	// and still counts each apart; under another they share no more than
	// random names do.
	const uint64_t made_for = 7, other = 8;
	std::vector<std::string> names = colliding(120, made_for, FIRST_SLOT);
	std::vector<std::string> lines;
	for (size_t i = 0; i < names.size(); i++)
		for (size_t k = 0; k <= i % 3; k++)
			lines.push_back(names[i]);
	PaddedNames padded(lines);
	for (uint64_t seed : {made_for, other}) {
		auto census = std::make_unique<Census>();
		census->secret = hash_secret(seed);
		int distinct = 0;
		ASSERT_EQ(probes_of(set_in_use()).tally_names(padded.names.data(), padded.names.size(), census.get(), &distinct),
			  lines.size());
		ASSERT_EQ(distinct, static_cast<int>(names.size()));
		for (size_t i = 0; i < names.size(); i++) {
			ASSERT_EQ(census->species[i].species_name, names[i]);
			ASSERT_EQ(census->species[i].tally, static_cast<int64_t>(i % 3 + 1));
		}
	}
	EXPECT_EQ(pairs_sharing(names, made_for, FIRST_SLOT), names.size() * (names.size() - 1) / 2);
	EXPECT_LE(pairs_sharing(names, other, FIRST_SLOT), 10u); // random: 120 names in 4096 slots, 1.7 pairs
}

} // namespace
