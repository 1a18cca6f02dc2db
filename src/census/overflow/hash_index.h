// SPDX-License-Identifier: ISC
// The hash index: open addressing in groups of eight slots, a cache line
// each, over entries that its owner keeps and knows by 32-bit references.
// A name whose probe finds its groups full, as names made to share a hash
// under a known secret would, goes to an ordered fallback map, so that no
// input makes a look-up cost more than a few groups and a logarithm. The
// index holds no name's bytes: its owner says whether an entry holds the
// name sought (same_as(ref, name)), and what the name of an entry is
// (name_of(ref)), which must stay where it is while the entry does.
#ifndef CENSUS_OVERFLOW_HASH_INDEX_H
#define CENSUS_OVERFLOW_HASH_INDEX_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

#include "common/blocks.h"

// The hash of an entry's name and the entry's reference; ref 0 when free.
struct Slot {
	uint32_t hash;
	uint32_t ref;
};

// A probe looks at a group at a time, at most PROBED_GROUPS of them before
// the name goes to the fallback map: enough that names spread by the hash
// all but never reach it.
constexpr size_t GROUP = 8;
constexpr size_t PROBED_GROUPS = 8;
struct alignas(64) Group {
	Slot slot[GROUP];
};

// The index of one data set's entries. Its slots stay from one data set
// to the next, but for those too big to keep beside the sort's memory.
// Invariants, while group_count > 0 (at 0 the index is unused and the
// fallback map empty):
// - group_count is a power of two, at most group_capacity, and the slots
//   are at most seven eighths full, the load factor:
//   8 * entries <= 7 * GROUP * group_count;
// - every entry is in one place only: a slot of its hash's probe, with
//   its hash, or the fallback map, under its name, with its hash, when
//   every slot of that probe was taken as it came;
// - a slot once taken stays so until a growth places every entry anew, so
//   a name in the fallback map has a full probe, and a free slot on a
//   probe says that the name is nowhere.
struct HashIndex {
	Block<Group> groups; // group_capacity groups, the first group_count in use
	size_t group_capacity = 0;
	size_t group_count = 0;
	std::map<std::string_view, Slot> fallback; // entries whose probes were full, by their names
};

// Where a look-up found a name: the slot that holds it, or the free slot
// where it would go; or neither, when its probe's groups are full, and
// then its entry in the fallback map, if it has one.
struct Lookup {
	Slot *slot;
	bool held;    // the slot holds the name
	uint32_t ref; // in the fallback map, or 0
};

// Group i of a hash's probe. Triangular steps visit every group of a
// power of two of them.
inline size_t group_at(const HashIndex &index, uint32_t hash, size_t i)
{
	return (hash + i * (i + 1) / 2) & (index.group_count - 1);
}

// Slot k of a hash's probe within its group: from a place of its own, so
// that most names lie at their first slot (first_slot_of).
inline size_t slot_at(uint32_t hash, size_t k)
{
	return (hash >> 24 ^ k) & (GROUP - 1);
}

// Bit k set for each slot k of a group that holds hash, and bit 8 + k for
// each free slot: the sixteen words of the group compared at once, with
// the compiler's generic vectors, and no branch on where in the group a
// name lies, which no predictor could learn.
inline unsigned slots_of(const Group &group, uint32_t hash)
{
	typedef uint32_t Words __attribute__((vector_size(16))); // two slots: the vectors every target has
	constexpr size_t PARTS = sizeof(Group) / sizeof(Words);
	static_assert(sizeof(Slot) == 2 * sizeof(uint32_t), "a slot is its hash and its ref");
	const Words sought = {hash, 0, hash, 0};
	Words found = {0, 0, 0, 0};
	for (size_t p = 0; p < PARTS; p++) {
		Words words;
		std::memcpy(&words, &group.slot[2 * p], sizeof words);
		const Words bit = {1u << 2 * p, 1u << (8 + 2 * p), 2u << 2 * p, 2u << (8 + 2 * p)};
		found |= reinterpret_cast<Words>(words == sought) & bit;
	}
	found |= __builtin_shufflevector(found, found, 2, 3, 0, 1);
	found |= __builtin_shufflevector(found, found, 1, 0, 3, 2);
	unsigned mask = found[0];
	return mask & ~(mask >> 8); // a free slot's hash is 0, and it holds nothing
}

// The first of a group's free slots, a nonzero mask, in the order slot_at
// gives a hash's probe: bit k of the mask moved to bit k ^ start, by
// swapping its halves, pairs and bits as start's bits say, with masks and
// not branches, which a new name's start would make unforeseeable.
inline size_t first_free(unsigned free, uint32_t hash)
{
	static_assert(GROUP == 8, "three swaps order eight slots");
	auto start = static_cast<unsigned>(slot_at(hash, 0));
	unsigned m = free;
	unsigned swapped = (m ^ m >> 4) & 0x0f & -(start >> 2 & 1);
	m ^= swapped | swapped << 4;
	swapped = (m ^ m >> 2) & 0x33 & -(start >> 1 & 1);
	m ^= swapped | swapped << 2;
	swapped = (m ^ m >> 1) & 0x55 & -(start & 1);
	m ^= swapped | swapped << 1;
	return slot_at(hash, static_cast<size_t>(__builtin_ctz(m)));
}

// look_up's slow path: looks for name, whose hash is hash, in every group
// of its probe, then the fallback map. A slot that holds the name comes
// before every free slot of its probe, so a group's slots of its hash may
// be tried in any order, and a group with a free slot ends the probe.
template <class SameAs>
[[gnu::noinline]] Lookup look_up_slow(HashIndex &index, uint32_t hash, std::string_view name, SameAs same_as)
{
	assert(index.group_count > 0);
	for (size_t i = 0; i < PROBED_GROUPS; i++) {
		Group &group = index.groups[group_at(index, hash, i)];
		unsigned slots = slots_of(group, hash);
		for (unsigned held = slots & 0xff; held != 0; held &= held - 1) {
			Slot &slot = group.slot[__builtin_ctz(held)];
			if (same_as(slot.ref, name))
				return {&slot, true, 0};
		}
		if (unsigned free = slots >> 8; free != 0)
			return {&group.slot[first_free(free, hash)], false, 0};
	}
	auto found = index.fallback.find(name);
	return {nullptr, false, found != index.fallback.end() ? found->second.ref : 0};
}

// Looks for name, whose hash is hash; same_as(ref, name) says whether
// entry ref holds it. The common cases are inlined where names are counted: the
// name held by the first slot of its hash in its first group, or new with
// a free slot there. Whatever else it is waits for look_up_slow, so that
// the registers held across the name's compare are few.
template <class SameAs>
[[gnu::always_inline]] inline Lookup look_up(HashIndex &index, uint32_t hash, std::string_view name, SameAs same_as)
{
	assert(index.group_count > 0);
	Group &group = index.groups[group_at(index, hash, 0)];
	// Most names lie at their first slot: there a name counted again
	// costs one compare of hashes, where the group's masks cost many
	// instructions more (bench/notes.md, the UUIDs and the 31-byte names).
	Slot &first = group.slot[slot_at(hash, 0)];
	if (first.hash == hash && first.ref != 0 && same_as(first.ref, name)) // a free slot's hash is 0
		return {&first, true, 0};
	unsigned slots = slots_of(group, hash);
	if (unsigned held = slots & 0xff; held != 0) {
		Slot &slot = group.slot[__builtin_ctz(held)];
		if (same_as(slot.ref, name))
			return {&slot, true, 0};
	} else if (unsigned free = slots >> 8; free != 0) {
		return {&group.slot[first_free(free, hash)], false, 0};
	}
	return look_up_slow(index, hash, name, same_as);
}

// Starts the load of the group a hash's probe looks at first.
inline void prefetch_group(const HashIndex &index, uint32_t hash)
{
	__builtin_prefetch(&index.groups[group_at(index, hash, 0)]);
}

// Where a look-up of a name of hash hash that the index does not hold
// would find its place, with no name to compare: its probe's first free
// slot, or none.
Lookup place_of_new(const HashIndex &index, uint32_t hash);

// Puts name, the name of a new entry whose hash is hash, in the fallback
// map, for a look-up that found no place on its probe.
void add_to_fallback(HashIndex &index, std::string_view name, uint32_t hash, uint32_t ref);

// Puts ref, a new entry whose hash is hash, where a look-up found a place
// for it: the free slot, or the fallback map, under name_of(ref), when it
// found none.
template <class NameOf>
inline void insert_in_index(HashIndex &index, const Lookup &at, uint32_t hash, uint32_t ref, NameOf name_of)
{
	assert(!at.held && at.ref == 0 && (at.slot == nullptr || at.slot->ref == 0));
	if (at.slot != nullptr)
		*at.slot = {hash, ref};
	else
		add_to_fallback(index, name_of(ref), hash, ref);
}

// Readies the index for names entries in all, when they would pass the
// load factor: doubles the groups as often as that needs, or makes the
// first ones, and empties them. Returns whether it did, which moves every
// name's place: the owner then places every entry anew, each where
// place_of_new says.
bool resize_index(HashIndex &index, size_t names);

// Whether the index keeps the invariants at its declaration, holding names
// entries: a pass over every slot, for the checks after a growth and the
// tests.
bool index_is_sound(const HashIndex &index, size_t names);

// Empties the index, keeping its slots.
void clear_index(HashIndex &index);

// Empties the index, and gives back its slots when they are too many to
// keep beside the sort.
void release_index(HashIndex &index);

// The first slot of a hash's probe: where most names are found, whose
// entries their owner may fetch ahead.
inline const Slot &first_slot_of(const HashIndex &index, uint32_t hash)
{
	return index.groups[group_at(index, hash, 0)].slot[slot_at(hash, 0)];
}

#endif
