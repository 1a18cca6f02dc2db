// SPDX-License-Identifier: ISC
// The overflow's hash index under names made to collide under one key:
// past a few groups they go to its fallback map, and under another key
// they spread.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "colliding_names.h"
#include "hash_index.h"
#include "padded_names.h"
#include "species_table.h"
#include "table_calls.h"
#include "tally.h"

namespace {

TEST(Hash, NamesMadeToShareTheOverflowsSlots)
{
	// 5000 names past a full table whose overflow hashes agree in their
	// low 10 bits under one key: their probes start at one group at every size
	// the overflow takes for them. Past a few groups they go to the
	// fallback map, so that a look-up never costs more than those groups
	// and a search of an ordered map; under another key they spread, and
	// none does.
	const uint64_t made_for = 7, other = 8;
	std::vector<std::string> names = colliding(5000, made_for, 0x3ff, overflow_hash_of);
	std::vector<std::string> lines;
	for (int i = 0; i < MAX_SPECIES; i++)
		lines.push_back(named("t%d", i)); // fills the table
	for (int round = 0; round < 2; round++)
		for (size_t i = 0; i < names.size(); i++)
			if (round == 0 || i % 2 == 0)
				lines.push_back(names[i]);
	PaddedNames padded(lines);
	for (uint64_t seed : {made_for, other}) {
		auto census = std::make_unique<Census>();
		census->key = name_key(seed);
		Tally tally;
		tally.census = census.get();
		start_data_set(tally); // keys the overflow's hash by the run's seed
		for (size_t i = 0; i < lines.size(); i++)
			count_name(padded.view(i), tally);
		ASSERT_EQ(tally.overflow.arena.entries, names.size() + MAX_SPECIES) << seed; // with the table's records
		if (seed == made_for)
			EXPECT_GE(tally.overflow.index.fallback.size(), names.size() - PROBED_GROUPS * GROUP);
		else
			EXPECT_EQ(tally.overflow.index.fallback.size(), 0u);
		std::map<std::string, int64_t> counts = counts_of(tally);
		for (size_t i = 0; i < names.size(); i++)
			ASSERT_EQ(count_in(counts, names[i]), i % 2 == 0 ? 2 : 1) << names[i] << " seed " << seed;
	}
}

} // namespace
