// SPDX-License-Identifier: ISC
// The hash index's slow path: placing entries, growing, and emptying.
#include "census/overflow/hash_index.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t FIRST_GROUPS = 8;   // groups of a new index
constexpr size_t GROUPS_MADE = 64;   // groups of a new block of slots at least: a page
constexpr size_t GROUPS_KEPT = 1024; // groups kept for the next data set at most

// Whether groups of slots hold names within the load factor, seven eighths
// full at most, so that probes stay short.
bool within_load_factor(size_t names, size_t groups)
{
	return 8 * names <= 7 * GROUP * groups;
}

// The first free slot of a hash's probe, or none when its groups are full.
Slot *free_slot(const HashIndex &index, uint32_t hash)
{
	for (size_t i = 0; i < PROBED_GROUPS; i++) {
		Group &group = index.groups[group_at(index, hash, i)];
		for (size_t k = 0; k < GROUP; k++)
			if (Slot &slot = group.slot[slot_at(hash, k)]; slot.ref == 0)
				return &slot;
	}
	return nullptr;
}

#ifndef NDEBUG
// Whether the index keeps the invariants at its declaration: a pass over
// every slot, for the checks after a growth.
bool is_sound(const HashIndex &index, const Arena &arena)
{
	if (index.group_count == 0)
		return index.fallback.empty();
	if ((index.group_count & (index.group_count - 1)) != 0 || index.group_count > index.group_capacity ||
	    !within_load_factor(arena.entries, index.group_count))
		return false;
	size_t used = 0;
	for (size_t g = 0; g < index.group_count; g++)
		for (const Slot &slot : index.groups[g].slot) {
			if (slot.ref == 0)
				continue;
			used++;
			bool on_probe = false;
			for (size_t i = 0; i < PROBED_GROUPS; i++)
				on_probe = on_probe || group_at(index, slot.hash, i) == g;
			if (!on_probe || entry_at(arena, slot.ref)->hash != slot.hash)
				return false;
		}
	for (const auto &[name, ref] : index.fallback) {
		const Entry *entry = entry_at(arena, ref);
		if (name_of(arena, entry) != name || free_slot(index, entry->hash) != nullptr)
			return false;
	}
	return used + index.fallback.size() == arena.entries;
}
#endif

// Puts ref, an entry whose hash is hash and which the index does not hold,
// into the first free slot of its probe, or the fallback map: where a
// look-up would find the place, with no name to compare.
void place(HashIndex &index, const Arena &arena, uint32_t hash, uint32_t ref)
{
	insert(index, arena, {free_slot(index, hash), false, 0}, hash, ref);
}

} // namespace

Lookup look_up_slow(HashIndex &index, const Arena &arena, std::string_view name, uint32_t hash)
{
	assert(index.group_count > 0);
	for (size_t i = 0; i < PROBED_GROUPS; i++) {
		Group &group = index.groups[group_at(index, hash, i)];
		unsigned slots = slots_of(group, hash);
		for (unsigned held = slots & 0xff; held != 0; held &= held - 1) {
			Slot &slot = group.slot[__builtin_ctz(held)];
			if (holds(arena, slot.ref, name))
				return {&slot, true, 0};
		}
		if (unsigned free = slots >> 8; free != 0)
			return {&group.slot[first_free(free, hash)], false, 0};
	}
	auto found = index.fallback.find(name);
	return {nullptr, false, found != index.fallback.end() ? found->second : 0};
}

void insert(HashIndex &index, const Arena &arena, const Lookup &at, uint32_t hash, uint32_t ref)
{
	assert(!at.held && at.ref == 0 && (at.slot == nullptr || at.slot->ref == 0));
	if (at.slot != nullptr)
		*at.slot = {hash, ref};
	else
		index.fallback.emplace(name_of(arena, entry_at(arena, ref)), ref);
}

// A block of slots is used again while it is big enough; otherwise it
// goes before the next is made, so that two are never held at once.
bool grow(HashIndex &index, const Arena &arena, size_t more)
{
	size_t names = arena.entries + more;
	size_t size = index.group_count;
	if (size > 0 && within_load_factor(names, size))
		return false;
	size = size == 0 ? FIRST_GROUPS : 2 * size;
	while (!within_load_factor(names, size))
		size *= 2;
	clear(index);
	if (size <= index.group_capacity) {
		std::memset(static_cast<void *>(index.groups.get()), 0, size * sizeof(Group));
	} else {
		size_t capacity = std::max(size, GROUPS_MADE);
		index.groups.reset();
		index.groups = block_of<Group>(capacity);
		index.group_capacity = capacity;
	}
	index.group_count = size;
	// The entries lie in order in the arena, their groups anywhere: those
	// of a batch are fetched before any is placed.
	constexpr size_t PLACED_TOGETHER = 16;
	Slot batch[PLACED_TOGETHER];
	size_t n = 0;
	auto place_batch = [&index, &arena, &batch, &n] {
		for (size_t j = 0; j < n; j++)
			place(index, arena, batch[j].hash, batch[j].ref);
		n = 0;
	};
	for_each_entry(arena, [&](uint32_t ref, const Entry *entry) {
		prefetch_group(index, entry->hash);
		batch[n++] = {entry->hash, ref};
		if (n == PLACED_TOGETHER)
			place_batch();
	});
	place_batch();
	assert(is_sound(index, arena));
	return true;
}

void clear(HashIndex &index)
{
	if (index.group_count > 0) // else the fallback map is empty already
		index.fallback.clear();
	index.group_count = 0;
	assert(index.fallback.empty());
}

void release(HashIndex &index)
{
	if (index.group_capacity > GROUPS_KEPT) {
		index.groups.reset();
		index.group_capacity = 0;
	}
	clear(index);
}
