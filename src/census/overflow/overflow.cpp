// SPDX-License-Identifier: ISC
// Counting past the table: a name's entry found through the hash index, or
// a new entry added to the arena and the index; and the names in byte
// order for the report.
#include "census/overflow/overflow.h"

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
	uint64_t seed; // keys the one hash of every name here, whatever its length
};

namespace {

// The hash that places a name, the same from the table's hand-off, the
// reader and the kernels: the table's own is the instruction set's, and
// would have to be made again for the records it hands over.
uint32_t hash_of(const Overflow &overflow, std::string_view name)
{
	return static_cast<uint32_t>(hash_name(name.data(), name.size(), overflow.seed));
}

// What the index asks of the name of an entry it keeps in its fallback
// map: the arena's copy, which lasts as long as the entry.
auto kept_name(const Arena &arena)
{
	return [&arena](uint32_t ref) { return entry_name(arena, entry_at(arena, ref)); };
}

// Readies the index for more names beside the arena's; returns whether it
// grew, which moves every name's place.
bool grow_index_for(Overflow &overflow, size_t more)
{
	const Arena &arena = overflow.arena;
	auto every_entry = [&arena](auto place) {
		for_each_entry(arena, [&place](uint32_t ref, const Entry *entry) { place(entry->hash, ref); });
	};
	return grow_index(overflow.index, arena.entries + more, every_entry, kept_name(arena));
}

// Adds an entry for a new name, with its tally, where a look-up found a
// place for it, or where a growth of the index puts it. Out of line: a
// name already held, the common case, then saves and restores fewer
// registers.
[[gnu::noinline]] void add_new(Overflow &overflow, std::string_view name, uint32_t hash, int64_t tally,
			       std::string *movable, Lookup at)
{
	if (grow_index_for(overflow, 1))
		at = place_of_new(overflow.index, hash);
	uint32_t ref = add_entry(overflow.arena, name, hash, tally, movable);
	insert_in_index(overflow.index, at, hash, ref, kept_name(overflow.arena));
}

// Adds tally to the count of name, whose hash is hash: the look-up and the
// count of a name seen before inlined into every path, a new name a call
// to add_new.
[[gnu::always_inline]] inline void find_or_add(Overflow &overflow, std::string_view name, uint32_t hash,
					       int64_t tally, std::string *movable)
{
	Lookup at{nullptr, false, 0};
	if (overflow.index.group_count > 0) {
		const Arena &arena = overflow.arena;
		at = look_up(overflow.index, hash, name,
			     [&arena, name](uint32_t ref) { return entry_holds(arena, ref, name); });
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
	find_or_add(overflow, name, hash_of(overflow, name), tally, nullptr);
}

void count_in_overflow(Overflow &overflow, std::string_view name, std::string *movable)
{
	find_or_add(overflow, name, hash_of(overflow, name), 1, movable);
}

void count_long_name(Overflow &overflow, const char *bytes, size_t size)
{
	std::string_view name{bytes, size};
	find_or_add(overflow, name, hash_of(overflow, name), 1, nullptr);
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
		uint32_t ahead = j + AHEAD < n && index.group_count > 0 ? first_ref(index, hashes[j + AHEAD]) : 0;
		if (ahead != 0)
			__builtin_prefetch(entry_at(overflow.arena, ahead));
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
