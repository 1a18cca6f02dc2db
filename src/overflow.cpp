// SPDX-License-Identifier: ISC
// Counting past the table: a name's entry found through the hash index, or
// a new entry added to the arena and the index.
#include "overflow.h"

#include "name_hash.h"

namespace {

// The hash that places a name: its key's, or for a name too long for the
// table its own under seed.
uint32_t hash_of(std::string_view name, const Key *key, uint64_t seed)
{
	if (key != nullptr)
		return static_cast<uint32_t>(key->hash);
	return static_cast<uint32_t>(hash_name(name.data(), name.size(), seed));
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

// Counts name, whose hash is hash, in its entry, or adds an entry for it.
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

uint32_t overflow_hash(const Key &key)
{
	return static_cast<uint32_t>(key.hash);
}

void take_table(Overflow &overflow, const Census *census, int distinct, const uint32_t *hashes)
{
	// Room for the records and for the name that found the table full.
	grow(overflow.index, overflow.arena, static_cast<size_t>(distinct) + 1);
	for (int i = 0; i < distinct; i++) {
		const Species &record = census->species[i];
		uint32_t ref = add_entry(overflow.arena, name_of(record), hashes[i], record.tally, nullptr);
		place(overflow.index, overflow.arena, hashes[i], ref);
	}
}

void count_in_overflow(Overflow &overflow, std::string_view name, const Key *key, uint64_t seed,
		       std::string *movable)
{
	count(overflow, name, hash_of(name, key, seed), movable);
}

void count_long_name(Overflow &overflow, const char *bytes, size_t size, uint64_t seed)
{
	std::string_view name{bytes, size};
	count(overflow, name, hash_of(name, nullptr, seed), nullptr);
}

void count_many(Overflow &overflow, const Name *names, const Key *keys, uint64_t seed, size_t n)
{
	// The slots of the names are most likely in no cache: their loads are
	// all started before any is waited for. The entries they point to are
	// fetched some names ahead, once their slots have had time to come.
	constexpr size_t PREFETCH_DISTANCE = 16;
	uint32_t hashes[COUNTED_TOGETHER];
	for (size_t j = 0; j < n; j++) {
		std::string_view name{names[j].bytes, names[j].size};
		hashes[j] = hash_of(name, fits_table(name.size()) ? &keys[j] : nullptr, seed);
	}
	const HashIndex &index = overflow.index;
	if (index.group_count > 0)
		for (size_t j = 0; j < n; j++)
			prefetch_group(index, hashes[j]);
	for (size_t j = 0; j < n; j++) {
		if (j + PREFETCH_DISTANCE < n && index.group_count > 0)
			prefetch_entry(index, overflow.arena, hashes[j + PREFETCH_DISTANCE]);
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
