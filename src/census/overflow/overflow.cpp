// SPDX-License-Identifier: ISC
// Counting past the table: a name's entry found through the hash index, or
// a new entry added to the arena and the index; and the names in byte
// order for the report.
#include "census/overflow/overflow.h"

#include <cassert>
#include <vector>

#include "census/name_hash.h"
#include "census/overflow/arena.h"
#include "census/overflow/hash_index.h"
#include "census/overflow/name_sort.h"

// The names of one data set past the table, and the index that finds them.
// The memory of both stays from one data set to the next.
struct Overflow {
	HashIndex index;
	Arena arena;
	// The seed of hash_name, the one hash of every name here, whatever its
	// length, so that the table's hand-off, the reader and the kernels
	// place a name alike; the index keeps its low 32 bits. The table's own
	// hash is the instruction set's, and would have to be made again for
	// the records it hands over.
	uint64_t seed;
};

namespace {

// What the index asks of the name of an entry it keeps in its fallback
// map: the arena's copy, which lasts as long as the entry.
auto kept_name(const Arena &arena)
{
	return [&arena](uint32_t ref) { return entry_name(arena, entry_at(arena, ref)); };
}

// Starts the load of the entry a hash's first slot holds, if it holds one
// of that hash: where most names are found.
void prefetch_entry(const Overflow &overflow, uint32_t hash)
{
	const Slot &slot = first_slot_of(overflow.index, hash);
	if (slot.hash == hash && slot.ref != 0)
		__builtin_prefetch(entry_at(overflow.arena, slot.ref));
}

// Readies the index for more names beside the arena's: when they pass its
// load factor, places every entry of the arena anew. Returns whether it
// did, which moves every name's place.
bool grow_index_for(Overflow &overflow, size_t more)
{
	HashIndex &index = overflow.index;
	const Arena &arena = overflow.arena;
	if (!resize_index(index, arena.entries + more))
		return false;
	// The entries lie in order in the arena, their groups anywhere: those
	// of a batch are fetched before any is placed.
	constexpr size_t PLACED_TOGETHER = 16;
	Slot batch[PLACED_TOGETHER];
	size_t n = 0;
	auto place_batch = [&index, &arena, &batch, &n] {
		for (size_t j = 0; j < n; j++)
			insert_in_index(index, place_of_new(index, batch[j].hash), batch[j].hash, batch[j].ref,
					kept_name(arena));
		n = 0;
	};
	for_each_entry(arena, [&](uint32_t ref, const Entry *entry) {
		prefetch_group(index, entry->hash);
		batch[n++] = {entry->hash, ref};
		if (n == PLACED_TOGETHER)
			place_batch();
	});
	place_batch();
	assert(index_is_sound(index, arena.entries));
	return true;
}

// Adds an entry for a new name, with its tally, where a look-up found a
// place for it; or, when the index must grow for it, where the growth
// puts it with every other entry. Out of line: a name already held, the
// common case, then saves and restores fewer registers.
[[gnu::noinline]] void add_new(Overflow &overflow, std::string_view name, uint32_t hash, int64_t tally,
			       std::string *movable, Lookup at)
{
	uint32_t ref = add_entry(overflow.arena, name, hash, tally, movable);
	if (!grow_index_for(overflow, 0))
		insert_in_index(overflow.index, at, hash, ref, kept_name(overflow.arena));
}

// Adds tally to the count of name, whose hash_name is hash: the look-up
// and the count of a name seen before inlined into every path, a new name
// a call to add_new.
[[gnu::always_inline]] inline void find_or_add(Overflow &overflow, std::string_view name, uint64_t hash64,
					       int64_t tally, std::string *movable)
{
	const auto hash = static_cast<uint32_t>(hash64);
	Lookup at{nullptr, false, 0};
	if (overflow.index.group_count > 0) {
		const Arena &arena = overflow.arena;
		// The compare inlined too, as it is where most names are found; the
		// arena alone in its closure, which the slow path takes in a
		// register.
		auto same_as = [&arena](uint32_t ref, std::string_view sought) __attribute__((always_inline)) {
			return entry_holds(arena, ref, sought);
		};
		at = look_up(overflow.index, hash, name, same_as);
		if (at.held || at.ref != 0) {
			entry_at(arena, at.held ? at.slot->ref : at.ref)->tally += tally;
			return;
		}
	}
	add_new(overflow, name, hash, tally, movable, at);
}

} // namespace

void FreeOverflow::operator()(Overflow *overflow) const
{
	delete overflow;
}

OverflowPtr make_overflow(uint64_t seed)
{
	return OverflowPtr(new Overflow{{}, {}, seed});
}

void empty_overflow(Overflow &overflow)
{
	// Most data sets count nothing here: nothing to empty.
	if (overflow.arena.entries == 0)
		return;
	clear_index(overflow.index);
	empty_arena(overflow.arena);
}

size_t overflow_size(const Overflow &overflow)
{
	return overflow.arena.entries;
}

void grow_overflow(Overflow &overflow, size_t more)
{
	grow_index_for(overflow, more);
}

void add_counted(Overflow &overflow, std::string_view name, int64_t tally)
{
	find_or_add(overflow, name, hash_name(name.data(), name.size(), overflow.seed), tally, nullptr);
}

void count_in_overflow(Overflow &overflow, std::string_view name, std::string *movable)
{
	find_or_add(overflow, name, hash_name(name.data(), name.size(), overflow.seed), 1, movable);
}

void count_long_name(Overflow &overflow, const char *bytes, size_t size)
{
	find_or_add(overflow, {bytes, size}, hash_name(bytes, size, overflow.seed), 1, nullptr);
}

void count_many(Overflow &overflow, const Name *names, size_t n)
{
	// The slots of the names are most likely in no cache: their loads are
	// all started before any is waited for. The entries they point to are
	// fetched twice a walk's distance ahead, once their slots have come.
	constexpr size_t AHEAD = 2 * PREFETCH_DISTANCE;
	uint32_t hashes[COUNTED_TOGETHER];
	for (size_t j = 0; j < n; j++)
		hashes[j] = static_cast<uint32_t>(hash_name(names[j].bytes, names[j].size, overflow.seed));
	const HashIndex &index = overflow.index;
	if (index.group_count > 0)
		for (size_t j = 0; j < n; j++)
			prefetch_group(index, hashes[j]);
	for (size_t j = 0; j < n; j++) {
		if (j + AHEAD < n && index.group_count > 0)
			prefetch_entry(overflow, hashes[j + AHEAD]);
		find_or_add(overflow, {names[j].bytes, names[j].size}, hashes[j], 1, nullptr);
	}
}

void visit_in_byte_order(Overflow &overflow, void (*visit)(void *context, std::string_view name, int64_t tally),
			 void *context)
{
	release_index(overflow.index);
	const Arena &arena = overflow.arena;
	// Most data sets count nothing here: no name to sort.
	if (arena.entries == 0)
		return;
	std::vector<SortEntry> order = sort_by_name(arena);
	// Entries sorted by name lie anywhere in the arena.
	for (size_t j = 0; j < order.size(); j++) {
		if (j + PREFETCH_DISTANCE < order.size())
			__builtin_prefetch(entry_at(arena, order[j + PREFETCH_DISTANCE].ref));
		const Entry *entry = entry_at(arena, order[j].ref);
		visit(context, entry_name(arena, entry), entry->tally);
	}
}
