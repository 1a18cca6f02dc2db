// SPDX-License-Identifier: ISC
// The hash index's slow paths: the places of new entries, the fallback
// map, the growth of the slots, and emptying.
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

} // namespace

bool index_is_sound(const HashIndex &index, size_t names)
{
	if (index.group_count == 0)
		return index.fallback.empty();
	if ((index.group_count & (index.group_count - 1)) != 0 || index.group_count > index.group_capacity ||
	    !within_load_factor(names, index.group_count))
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
			if (!on_probe)
				return false;
		}
	for (const auto &[name, slot] : index.fallback)
		if (slot.ref == 0 || free_slot(index, slot.hash) != nullptr)
			return false;
	return used + index.fallback.size() == names;
}

// Where look_up would find the place of a name it does not hold: the same
// probe, with no name to compare.
Lookup place_of_new(const HashIndex &index, uint32_t hash)
{
	return {free_slot(index, hash), false, 0};
}

void add_to_fallback(HashIndex &index, std::string_view name, uint32_t hash, uint32_t ref)
{
	index.fallback.emplace(name, Slot{hash, ref});
}

// A block of slots is used again while it is big enough; otherwise it
// goes before the next is made, so that two are never held at once.
bool resize_index(HashIndex &index, size_t names)
{
	size_t size = index.group_count;
	if (size > 0 && within_load_factor(names, size))
		return false;
	size = size == 0 ? FIRST_GROUPS : 2 * size;
	while (!within_load_factor(names, size))
		size *= 2;
	clear_index(index);
	if (size <= index.group_capacity) {
		std::memset(static_cast<void *>(index.groups.get()), 0, size * sizeof(Group));
	} else {
		size_t capacity = std::max(size, GROUPS_MADE);
		index.groups.reset();
		index.groups = block_of<Group>(capacity);
		index.group_capacity = capacity;
	}
	index.group_count = size;
	return true;
}

void clear_index(HashIndex &index)
{
	if (!index.fallback.empty()) // as a rule it is
		index.fallback.clear();
	index.group_count = 0;
	assert(index.fallback.empty());
}

void release_index(HashIndex &index)
{
	if (index.group_capacity > GROUPS_KEPT) {
		index.groups.reset();
		index.group_capacity = 0;
	}
	clear_index(index);
}
