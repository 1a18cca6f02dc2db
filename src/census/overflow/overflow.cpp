// SPDX-License-Identifier: ISC
// Counting past the table: a name's entry found through the hash index, or
// a new entry added to the arena and the index.
#include "census/overflow/overflow.h"

#include "census/name_hash.h"

namespace {

// The hash that places a name, the same from the table's hand-off, the
// reader and the kernels: the table's own is the instruction set's, and
// would have to be made again for the records it hands over.
uint32_t hash_of(const Overflow &overflow, std::string_view name)
{
	return static_cast<uint32_t>(hash_name(name.data(), name.size(), overflow.seed));
}

// Adds an entry for a new name, where look_up found a place for it, or where
// a growth of the index puts it. Out of line: a name already held, the
// common case, then saves and restores fewer registers.
[[gnu::noinline]] void add_new(Overflow &overflow, std::string_view name, uint32_t hash, std::string *movable,
			       Lookup at)
{
	if (grow(overflow.index, overflow.arena, 1))
		at = look_up(overflow.index, overflow.arena, name, hash);
	uint32_t ref = add_entry(overflow.arena, name, hash, 1, movable);
	insert(overflow.index, overflow.arena, at, hash, ref);
}

// Counts name, whose hash is hash: the look-up and the count of a name
// seen before inlined into every path, a new name a call to add_new.
[[gnu::always_inline]] inline void count(Overflow &overflow, std::string_view name, uint32_t hash,
					 std::string *movable)
{
	Lookup at{nullptr, false, 0};
	if (overflow.index.group_count > 0) {
		at = look_up(overflow.index, overflow.arena, name, hash);
		if (at.held || at.ref != 0) {
			entry_at(overflow.arena, at.held ? at.slot->ref : at.ref)->count++;
			return;
		}
	}
	add_new(overflow, name, hash, movable, at);
}

} // namespace

void take_table(Overflow &overflow, const Census *census, int distinct)
{
	// Room for the records beside the names the overflow holds already.
	grow(overflow.index, overflow.arena, static_cast<size_t>(distinct));
	for (int i = 0; i < distinct; i++) {
		const Species &record = census->species[i];
		std::string_view name = name_of(record);
		uint32_t hash = hash_of(overflow, name);
		// insert asserts that the overflow does not hold the name: no name
		// is in both.
		Lookup at = look_up(overflow.index, overflow.arena, name, hash);
		uint32_t ref = add_entry(overflow.arena, name, hash, record.tally, nullptr);
		insert(overflow.index, overflow.arena, at, hash, ref);
	}
}

void count_in_overflow(Overflow &overflow, std::string_view name, std::string *movable)
{
	count(overflow, name, hash_of(overflow, name), movable);
}

void count_long_name(Overflow &overflow, const char *bytes, size_t size)
{
	std::string_view name{bytes, size};
	count(overflow, name, hash_of(overflow, name), nullptr);
}

void count_many(Overflow &overflow, const Name *names, size_t n)
{
	// The slots of the names are most likely in no cache: their loads are
	// all started before any is waited for. The entries they point to are
	// fetched twice a walk's distance ahead, once their slots have come.
	constexpr size_t AHEAD = 2 * PREFETCH_DISTANCE;
	uint32_t hashes[COUNTED_TOGETHER];
	for (size_t j = 0; j < n; j++)
		hashes[j] = hash_of(overflow, {names[j].bytes, names[j].size});
	const HashIndex &index = overflow.index;
	if (index.group_count > 0)
		for (size_t j = 0; j < n; j++)
			prefetch_group(index, hashes[j]);
	for (size_t j = 0; j < n; j++) {
		if (j + AHEAD < n && index.group_count > 0)
			prefetch_entry(index, overflow.arena, hashes[j + AHEAD]);
		count(overflow, {names[j].bytes, names[j].size}, hashes[j], nullptr);
	}
}

void empty(Overflow &overflow)
{
	// Most data sets count nothing here: nothing to empty.
	if (overflow.arena.entries == 0)
		return;
	clear(overflow.index);
	empty(overflow.arena);
}
