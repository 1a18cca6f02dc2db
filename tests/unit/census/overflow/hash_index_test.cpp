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
#include "census/overflow/hash_index.h"
#include "padded_names.h"
#include "census/species_table.h"
#include "table_calls.h"
#include "census/counting.h"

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
		DataSetCounts data_set;
		data_set.census = census.get();
		start_data_set(data_set); // keys the overflow's hash by the run's seed
		for (size_t i = 0; i < lines.size(); i++)
			count_name(padded.view(i), data_set);
		ASSERT_EQ(data_set.overflow.arena.entries, names.size()) << seed; // the names new to the full table
		if (seed == made_for)
			EXPECT_GE(data_set.overflow.index.fallback.size(), names.size() - PROBED_GROUPS * GROUP);
		else
			EXPECT_EQ(data_set.overflow.index.fallback.size(), 0u);
		std::map<std::string, int64_t> counts = counts_of(data_set);
		for (size_t i = 0; i < names.size(); i++)
			ASSERT_EQ(count_in(counts, names[i]), i % 2 == 0 ? 2 : 1) << names[i] << " seed " << seed;
	}
}

TEST(Hash, GroupMasksAgreeWithTheProbesSlots)
{
	// Every fill of a group's slots, each free, the hash sought or another,
	// for a hash sought of 0 too (a free slot's own), and every start of a
	// probe within the group: the masks name the slots that hold the hash
	// and the free ones, and first_free the free slot that the probe's
	// order meets first.
	for (uint32_t hash : {0u, 0x5a000001u, 0xff0000ffu}) {
		for (uint32_t start = 0; start < GROUP; start++) {
			uint32_t sought = (hash & 0x00ffffffu) | start << 24;
			for (unsigned fill = 0; fill < 6561; fill++) { // 3^8
				Group group{};
				unsigned held = 0, free = 0;
				for (unsigned k = 0, f = fill; k < GROUP; k++, f /= 3) {
					if (f % 3 == 0) {
						free |= 1u << k;
						continue;
					}
					group.slot[k] = {f % 3 == 1 ? sought : sought ^ 0x100u, k + 1};
					held |= (f % 3 == 1 ? 1u : 0u) << k;
				}
				unsigned slots = slots_of(group, sought);
				ASSERT_EQ(slots & 0xff, held) << fill;
				ASSERT_EQ(slots >> 8, free) << fill;
				if (free == 0)
					continue;
				size_t first = GROUP;
				for (size_t k = 0; k < GROUP && first == GROUP; k++)
					if (group.slot[slot_at(sought, k)].ref == 0)
						first = slot_at(sought, k);
				ASSERT_EQ(first_free(free, sought), first) << fill << " from " << start;
			}
		}
	}
}

TEST(Hash, NamesOfOneHashFoundPastTheirFirstSlot)
{
	// Names that share all 32 bits of their hash, 0 (a free slot's) among
	// them: each new one takes the next free slot of the probe, past the
	// first group into the next ones and then the fallback map, and each
	// is found again by its name, not by its slot.
	for (uint32_t hash : {0u, 0x12345678u}) {
		HashIndex index;
		Arena arena;
		const size_t count = PROBED_GROUPS * GROUP + 20;
		std::vector<std::string> names;
		grow(index, arena, count);
		for (size_t i = 0; i < count; i++) {
			names.push_back("same hash, name " + std::to_string(i));
			Lookup at = look_up(index, arena, names[i], hash);
			ASSERT_FALSE(at.held || at.ref != 0) << names[i];
			insert(index, arena, at, hash, add_entry(arena, names[i], hash, 1, nullptr));
		}
		EXPECT_EQ(index.fallback.size(), count - PROBED_GROUPS * GROUP);
		for (size_t i = 0; i < count; i++) {
			Lookup at = look_up(index, arena, names[i], hash);
			uint32_t ref = at.held ? at.slot->ref : at.ref;
			ASSERT_NE(ref, 0u) << names[i];
			EXPECT_EQ(name_of(arena, entry_at(arena, ref)), names[i]);
		}
		Lookup absent = look_up(index, arena, "same hash, no name", hash);
		EXPECT_FALSE(absent.held || absent.ref != 0);
	}
}

} // namespace
