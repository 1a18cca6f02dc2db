// SPDX-License-Identifier: ISC
// The hash index alone, over entries the test keeps: a group's masks
// against its slots, names of one hash past their first slot, and names
// made to collide under one seed, which past a few groups go to its
// fallback map, and under another seed spread.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "census/name_hash.h"
#include "census/overflow/hash_index.h"
#include "colliding_names.h"

namespace {

// Entries for the index to find: entry ref is names[ref - 1], whose hash
// is hashes[ref - 1]. A deque, so that a name stays where it is.
struct Entries {
	HashIndex index;
	std::deque<std::string> names;
	std::vector<uint32_t> hashes;

	// Where the index finds name, whose hash is hash.
	Lookup find(const std::string &name, uint32_t hash)
	{
		return look_up(index, hash, name, [this](uint32_t ref, std::string_view sought) { return names[ref - 1] == sought; });
	}

	// The entry the index holds for name, or 0.
	uint32_t ref_of(const std::string &name, uint32_t hash)
	{
		Lookup at = find(name, hash);
		return at.held ? at.slot->ref : at.ref;
	}

	// Adds name, which the index does not hold, as the overflow adds a new
	// name: where the look-up found its place, or with every other entry
	// placed anew when the index must grow for it.
	void add(const std::string &name, uint32_t hash)
	{
		Lookup at = index.group_count > 0 ? find(name, hash) : Lookup{nullptr, false, 0};
		ASSERT_FALSE(at.held || at.ref != 0) << name;
		names.push_back(name);
		hashes.push_back(hash);
		auto name_of = [this](uint32_t ref) { return std::string_view(names[ref - 1]); };
		if (!resize_index(index, names.size())) {
			insert_in_index(index, at, hash, static_cast<uint32_t>(names.size()), name_of);
			return;
		}
		for (size_t i = 0; i < names.size(); i++)
			insert_in_index(index, place_of_new(index, hashes[i]), hashes[i], static_cast<uint32_t>(i + 1), name_of);
		ASSERT_TRUE(index_is_sound(index, names.size()));
	}
};

TEST(HashIndex, GroupMasksAgreeWithTheProbesSlots)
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

TEST(HashIndex, NamesOfOneHashFoundPastTheirFirstSlot)
{
	// Names that share all 32 bits of their hash, 0 (a free slot's) among
	// them: each new one takes the next free slot of the probe, past the
	// first group into the next ones and then the fallback map, and each
	// is found again by its name, not by its slot.
	for (uint32_t hash : {0u, 0x12345678u}) {
		Entries entries;
		const size_t count = PROBED_GROUPS * GROUP + 20;
		ASSERT_TRUE(resize_index(entries.index, count));
		for (size_t i = 0; i < count; i++)
			entries.add("same hash, name " + std::to_string(i), hash);
		EXPECT_EQ(entries.index.fallback.size(), count - PROBED_GROUPS * GROUP);
		for (size_t i = 0; i < count; i++)
			EXPECT_EQ(entries.ref_of(entries.names[i], hash), i + 1) << entries.names[i];
		EXPECT_EQ(entries.ref_of("same hash, no name", hash), 0u);
	}
}

TEST(HashIndex, NamesMadeToShareTheSlots)
{
	// 5000 names whose overflow hashes agree in their low 10 bits under
	// one seed: their probes start at one group at every size the index
	// grows to for them. Past a few groups they go to the fallback map, so
	// that a look-up never costs more than those groups and a search of an
	// ordered map; under another seed they spread, and none does. Each is
	// found again, through every growth.
	const uint64_t made_for = 7, other = 8;
	std::vector<std::string> names = colliding(5000, made_for, 0x3ff, overflow_hash_of);
	for (uint64_t seed : {made_for, other}) {
		Entries entries;
		auto hash = [seed](const std::string &name) {
			return static_cast<uint32_t>(hash_name(name.data(), name.size(), seed));
		};
		for (const std::string &name : names)
			entries.add(name, hash(name));
		if (seed == made_for)
			EXPECT_GE(entries.index.fallback.size(), names.size() - PROBED_GROUPS * GROUP);
		else
			EXPECT_EQ(entries.index.fallback.size(), 0u);
		for (size_t i = 0; i < names.size(); i++)
			ASSERT_EQ(entries.ref_of(names[i], hash(names[i])), i + 1) << names[i] << " seed " << seed;
	}
}

} // namespace
