// SPDX-License-Identifier: ISC
// The overflow tally: an open-addressing table of hashes over entries kept
// in an arena. Names whose probe finds its groups full, which names made
// to share a hash under a known key would, go to an ordered fallback map,
// so that no input makes a look-up cost more than a few groups and a
// logarithm.
#include "overflow.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "name_hash.h"

namespace {

constexpr size_t UNIT = 8;     // entries start on multiples of it
constexpr int PLACE_BITS = 13; // units of a page
// Pages a 32-bit reference reaches, less one: a reference is one more than
// its unit, and must not wrap to 0.
constexpr size_t MAX_PAGES = (size_t{1} << (32 - PLACE_BITS)) - 1;
constexpr size_t BLOCK_MAX = size_t{256} << 20; // the arena grows by blocks of at most this

static_assert(PAGE / UNIT == size_t{1} << PLACE_BITS, "a reference's place fills its bits");
static_assert(sizeof(Entry) + ARENA_NAME_MAX + UNIT <= PAGE, "an empty block takes any entry");
static_assert(sizeof(Ranked) == 24, "the sort's room for a name does not grow with its window");

constexpr size_t FIRST_GROUPS = 8;   // slots the overflow starts with, in groups
constexpr size_t GROUPS_MADE = 64;   // groups of a new block of slots at least: a page
constexpr size_t GROUPS_KEPT = 1024; // groups kept for the next data set at most

constexpr size_t WINDOW = 20; // bytes of a name that a Ranked holds

// count objects of T in a block of their own, zeroed, or nullptr when
// there is no such block.
template <typename T>
Large<T> try_large(size_t count)
{
	size_t bytes = count * sizeof(T);
	return Large<T>(static_cast<T *>(large_block(bytes)), LargeFree{bytes});
}

// The same, out of memory when there is no such block.
template <typename T>
Large<T> large(size_t count)
{
	Large<T> block = try_large<T>(count);
	if (block == nullptr)
		throw std::bad_alloc(); // as operator new does: census_run ends the run
	return block;
}

// Bytes of block b of the arena.
size_t block_size(const Arena &arena, size_t b)
{
	return arena.blocks[b].get_deleter().bytes;
}

// Adds a block to the arena: as big as the blocks before it together, up
// to BLOCK_MAX, or less when no more can be had.
void add_block(Arena &arena)
{
	size_t pages = arena.pages.empty() ? 1 : std::min(arena.pages.size(), BLOCK_MAX / PAGE);
	pages = std::min(pages, MAX_PAGES - arena.pages.size()); // no reference reaches further
	Large<char> block;
	while (pages > 0 && (block = try_large<char>(pages * PAGE)) == nullptr)
		pages /= 2;
	if (block == nullptr)
		throw std::bad_alloc(); // as operator new does: census_run ends the run
	arena.first_page.push_back(arena.pages.size());
	for (size_t p = 0; p < pages; p++)
		arena.pages.push_back(block.get() + p * PAGE);
	arena.blocks.push_back(std::move(block));
	arena.used.push_back(0);
}

// Bytes an entry takes in the arena, with its name and padding.
size_t footprint(size_t size)
{
	return (sizeof(Entry) + size + UNIT - 1) / UNIT * UNIT;
}

// The same for an entry made.
size_t footprint(const Entry *entry)
{
	return footprint(entry->size == ELSEWHERE ? sizeof(uint64_t) : entry->size);
}

// The reference of the entry at byte offset in block b. 0 means a free
// slot, so references count from 1.
uint32_t reference(const Arena &arena, size_t b, size_t offset)
{
	return static_cast<uint32_t>((arena.first_page[b] << PLACE_BITS) + offset / UNIT + 1);
}

// Room for an entry of size bytes after its header; returns its reference.
uint32_t allocate(Arena &arena, size_t size)
{
	size_t need = footprint(size);
	if (arena.blocks.empty()) {
		add_block(arena);
	} else if (arena.used[arena.current] + need > block_size(arena, arena.current)) {
		arena.current++;
		if (arena.current == arena.blocks.size())
			add_block(arena);
		arena.used[arena.current] = 0;
	}
	size_t offset = arena.used[arena.current];
	arena.used[arena.current] += need;
	return reference(arena, arena.current, offset);
}

// The entry a reference stands for.
Entry *entry_at(const Arena &arena, uint32_t ref)
{
	uint32_t at = ref - 1;
	return reinterpret_cast<Entry *>(arena.pages[at >> PLACE_BITS] + (at & ((1u << PLACE_BITS) - 1)) * UNIT);
}

// Calls visit(ref, entry) for every entry, in the order they were made.
template <typename F>
void for_each_entry(const Overflow &overflow, F visit)
{
	const Arena &arena = overflow.arena;
	if (overflow.count == 0)
		return;
	for (size_t b = 0; b <= arena.current; b++) {
		char *block = arena.blocks[b].get();
		for (size_t offset = 0; offset < arena.used[b];) {
			auto *entry = reinterpret_cast<Entry *>(block + offset);
			visit(reference(arena, b, offset), entry);
			offset += footprint(entry);
		}
	}
}

// The name of an entry.
std::string_view name_of(const Overflow &overflow, const Entry *entry)
{
	const auto *bytes = reinterpret_cast<const char *>(entry + 1);
	if (entry->size != ELSEWHERE)
		return {bytes, entry->size};
	uint64_t number;
	std::memcpy(&number, bytes, sizeof number);
	return overflow.long_names[number];
}

// Group i of a hash's probe. Triangular steps visit every group of a
// power of two of them.
size_t group_at(const Overflow &overflow, uint32_t hash, size_t i)
{
	return (hash + i * (i + 1) / 2) & (overflow.group_count - 1);
}

// Slot k of a hash's probe within its group: from a place of its own, so
// that most names are found at the first slot they look at.
size_t slot_at(uint32_t hash, size_t k)
{
	return (hash >> 24 ^ k) & (GROUP - 1);
}

// The first free slot of a hash's probe, or none when its groups are full.
Slot *free_slot(Overflow &overflow, uint32_t hash)
{
	for (size_t i = 0; i < PROBED_GROUPS; i++) {
		Group &group = overflow.groups[group_at(overflow, hash, i)];
		for (size_t k = 0; k < GROUP; k++)
			if (Slot &slot = group.slot[slot_at(hash, k)]; slot.ref == 0)
				return &slot;
	}
	return nullptr;
}

// Starts the load of the group a hash's probe looks at first.
void prefetch_group(const Overflow &overflow, uint32_t hash)
{
	__builtin_prefetch(&overflow.groups[group_at(overflow, hash, 0)]);
}

// Starts the load of the entry of the name a hash's first slot holds, if
// it holds one of that hash: where most names are found.
void prefetch_entry(const Overflow &overflow, uint32_t hash)
{
	const Slot &slot = overflow.groups[group_at(overflow, hash, 0)].slot[slot_at(hash, 0)];
	if (slot.hash == hash && slot.ref != 0)
		__builtin_prefetch(entry_at(overflow.arena, slot.ref));
}

// Puts ref, of a name whose hash is hash, into the first free slot of its
// probe, or into the fallback map when there is none.
void place(Overflow &overflow, uint32_t hash, uint32_t ref)
{
	if (Slot *slot = free_slot(overflow, hash))
		*slot = {hash, ref};
	else
		overflow.fallback.emplace(name_of(overflow, entry_at(overflow.arena, ref)), ref);
}

// Whether groups of slots hold names and stay at most seven eighths full,
// so that probes stay short.
bool has_room(size_t names, size_t groups)
{
	return 8 * names <= 7 * GROUP * groups;
}

// Makes room in the slots for more names beside the entries: doubles the
// slots as often as that needs, or makes the first ones, and places every
// entry anew. A block of slots is used again while it is big enough;
// otherwise it goes before the next is made, so that two are never held
// at once. Returns whether it placed the entries.
bool make_room(Overflow &overflow, size_t more)
{
	size_t names = overflow.count + more;
	size_t size = overflow.group_count;
	if (size > 0 && has_room(names, size))
		return false;
	size = size == 0 ? FIRST_GROUPS : 2 * size;
	while (!has_room(names, size))
		size *= 2;
	if (size <= overflow.group_room) {
		std::memset(static_cast<void *>(overflow.groups.get()), 0, size * sizeof(Group));
	} else {
		size_t room = std::max(size, GROUPS_MADE);
		overflow.groups.reset();
		overflow.groups = large<Group>(room);
		overflow.group_room = room;
	}
	overflow.group_count = size;
	overflow.fallback.clear();
	// The entries lie in order in the arena, their groups anywhere: those
	// of a batch are fetched before any is placed.
	constexpr size_t BATCH = 16;
	Slot batch[BATCH];
	size_t n = 0;
	auto place_batch = [&overflow, &batch, &n] {
		for (size_t j = 0; j < n; j++)
			place(overflow, batch[j].hash, batch[j].ref);
		n = 0;
	};
	for_each_entry(overflow, [&](uint32_t ref, const Entry *entry) {
		prefetch_group(overflow, entry->hash);
		batch[n++] = {entry->hash, ref};
		if (n == BATCH)
			place_batch();
	});
	place_batch();
	return true;
}

// Adds a new entry for name with the given tally; returns its reference.
uint32_t add(Overflow &overflow, std::string_view name, uint32_t hash, int64_t tally, std::string *movable)
{
	bool own_string = name.size() > ARENA_NAME_MAX;
	uint32_t ref = allocate(overflow.arena, own_string ? sizeof(uint64_t) : name.size());
	Entry *entry = entry_at(overflow.arena, ref);
	entry->tally = tally;
	entry->hash = hash;
	auto *bytes = reinterpret_cast<char *>(entry + 1);
	if (own_string) {
		uint64_t number = overflow.long_names.size();
		if (movable != nullptr && movable->data() == name.data() && movable->size() == name.size())
			overflow.long_names.push_back(std::move(*movable));
		else
			overflow.long_names.emplace_back(name);
		entry->size = ELSEWHERE;
		std::memcpy(bytes, &number, sizeof number);
	} else {
		entry->size = static_cast<uint32_t>(name.size());
		std::memcpy(bytes, name.data(), name.size());
	}
	overflow.count++;
	return ref;
}

// Where a name is: the slot that holds it, or the free slot where it
// would go; or neither, when its probe's groups are full, and then its
// entry in the fallback map, if it has one.
struct Place {
	Slot *slot;
	bool held;     // the slot holds the name
	uint32_t ref;  // in the fallback map, or 0
};

// Whether ref stands for name.
[[gnu::always_inline]] inline bool holds(const Overflow &overflow, uint32_t ref, std::string_view name)
{
	const Entry *entry = entry_at(overflow.arena, ref);
	if (entry->size == ELSEWHERE)
		return name_of(overflow, entry) == name;
	return entry->size == name.size() && std::memcmp(entry + 1, name.data(), name.size()) == 0;
}

// The hash that places a name: its key's, or for a name too long for the
// table its own under seed.
uint32_t hash_of(std::string_view name, const Key *key, uint64_t seed)
{
	if (key != nullptr)
		return static_cast<uint32_t>(key->hash);
	return static_cast<uint32_t>(hash_name(name.data(), name.size(), seed));
}

// Looks for name, whose hash is hash. A name is in the fallback map only
// if its groups were full when it came, and they stay full until the next
// growth, which places every name anew; so a free slot says the name is
// nowhere.
[[gnu::always_inline]] inline Place look_up(Overflow &overflow, std::string_view name, uint32_t hash)
{
	for (size_t i = 0; i < PROBED_GROUPS; i++) {
		Group &group = overflow.groups[group_at(overflow, hash, i)];
		for (size_t k = 0; k < GROUP; k++) {
			Slot &slot = group.slot[slot_at(hash, k)];
			if (slot.ref == 0)
				return {&slot, false, 0};
			if (slot.hash == hash && holds(overflow, slot.ref, name))
				return {&slot, true, 0};
		}
	}
	auto found = overflow.fallback.find(name);
	return {nullptr, false, found != overflow.fallback.end() ? found->second : 0};
}

// Adds an entry for a new name, at the place look_up found for it, or
// where a growth puts it.
void add_new(Overflow &overflow, std::string_view name, uint32_t hash, std::string *movable, Place at)
{
	if (make_room(overflow, 1))
		at = look_up(overflow, name, hash);
	uint32_t ref = add(overflow, name, hash, 1, movable);
	if (at.slot != nullptr)
		*at.slot = {hash, ref};
	else
		overflow.fallback.emplace(name_of(overflow, entry_at(overflow.arena, ref)), ref);
}

// Counts name, whose hash is hash, in its entry, or adds an entry for it.
[[gnu::always_inline]] inline void count(Overflow &overflow, std::string_view name, uint32_t hash,
					 std::string *movable)
{
	Place at{nullptr, false, 0};
	if (overflow.group_count > 0) {
		at = look_up(overflow, name, hash);
		if (at.held || at.ref != 0) {
			entry_at(overflow.arena, at.held ? at.slot->ref : at.ref)->tally++;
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
	make_room(overflow, static_cast<size_t>(distinct) + 1);
	for (int i = 0; i < distinct; i++) {
		const Species &record = census->species[i];
		place(overflow, hashes[i], add(overflow, name_of(record), hashes[i], record.tally, nullptr));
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
	constexpr size_t ENTRY_LEAD = 16;
	uint32_t hashes[COUNTED_TOGETHER];
	for (size_t j = 0; j < n; j++) {
		std::string_view name{names[j].bytes, names[j].size};
		hashes[j] = hash_of(name, fits_table(name.size()) ? &keys[j] : nullptr, seed);
	}
	if (overflow.group_count > 0)
		for (size_t j = 0; j < n; j++)
			prefetch_group(overflow, hashes[j]);
	for (size_t j = 0; j < n; j++) {
		if (j + ENTRY_LEAD < n && overflow.group_count > 0)
			prefetch_entry(overflow, hashes[j + ENTRY_LEAD]);
		count(overflow, {names[j].bytes, names[j].size}, hashes[j], nullptr);
	}
}

void empty(Overflow &overflow)
{
	// Nothing counted since it was last emptied.
	if (overflow.count == 0)
		return;
	overflow.group_count = 0;
	overflow.fallback.clear();
	overflow.count = 0;
	overflow.arena.current = 0;
	if (!overflow.arena.used.empty())
		overflow.arena.used[0] = 0;
	overflow.long_names.clear();
}

namespace {

// Sets r's window to bytes [depth, depth + WINDOW) of name, zero padded:
// read in place when the name holds them all.
void load_window(Ranked &r, std::string_view name, size_t depth)
{
	char padded[WINDOW] = {};
	const char *bytes = padded;
	if (name.size() >= depth + WINDOW)
		bytes = name.data() + depth;
	else if (name.size() > depth)
		std::memcpy(padded, name.data() + depth, name.size() - depth);
	r.head[0] = big_endian_word(bytes);
	r.head[1] = big_endian_word(bytes + 8);
	r.tail = static_cast<uint32_t>(big_endian_word(bytes + WINDOW - 8)); // its last four bytes
}

// The windows from depth of n entries, whose names lie anywhere in the
// arena: each is fetched some entries ahead.
void load_windows(const Overflow &overflow, Ranked *order, size_t n, size_t depth)
{
	constexpr size_t LEAD = 8;
	for (size_t i = 0; i < n; i++) {
		if (i + LEAD < n) {
			const Entry *ahead = entry_at(overflow.arena, order[i + LEAD].ref);
			__builtin_prefetch(ahead);
			if (depth <= ARENA_NAME_MAX) // the name's bytes from depth, when they are in the arena
				__builtin_prefetch(reinterpret_cast<const char *>(ahead + 1) + depth);
		}
		load_window(order[i], name_of(overflow, entry_at(overflow.arena, order[i].ref)), depth);
	}
}

// Whether two windows hold the same bytes.
bool same_window(const Ranked &a, const Ranked &b)
{
	return a.head[0] == b.head[0] && a.head[1] == b.head[1] && a.tail == b.tail;
}

// Whether a's window comes before b's.
bool window_before(const Ranked &a, const Ranked &b)
{
	if (a.head[0] != b.head[0])
		return a.head[0] < b.head[0];
	if (a.head[1] != b.head[1])
		return a.head[1] < b.head[1];
	return a.tail < b.tail;
}

// The bytes that the names of n entries share from their start, knowing
// that they share the first known.
size_t shared_prefix(const Overflow &overflow, const Ranked *order, size_t n, size_t known)
{
	std::string_view first = name_of(overflow, entry_at(overflow.arena, order[0].ref));
	size_t shared = first.size();
	for (size_t i = 1; i < n && shared > known; i++) {
		std::string_view name = name_of(overflow, entry_at(overflow.arena, order[i].ref));
		size_t most = std::min(shared, name.size());
		if (std::memcmp(first.data() + known, name.data() + known, most - known) == 0)
			shared = most;
		else
			shared = static_cast<size_t>(std::mismatch(first.begin() + known, first.begin() + most,
								   name.begin() + known).first - first.begin());
	}
	return shared;
}

// Sorts n entries, whose names share their first depth bytes and whose
// windows from there are loaded, into byte order. Windows that differ
// order their names as byte order does, since names hold no NUL; a run of
// equal windows is sorted on from the first byte its names do not all
// share, in one pass over them, however long the prefix they share. The
// biggest run is sorted here and the others by a call each, so that the
// calls nest at most log2 n deep.
void sort_from(const Overflow &overflow, Ranked *order, size_t n, size_t depth)
{
	while (n > 1) {
		if (std::all_of(order + 1, order + n, [order](const Ranked &r) { return same_window(r, *order); })) {
			if ((order->tail & 0xff) == 0) // the names end in the window: they are one
				return;
			depth = shared_prefix(overflow, order, n, depth + WINDOW);
			load_windows(overflow, order, n, depth);
			continue;
		}
		std::sort(order, order + n, window_before);
		auto sort_on = [&overflow, depth](Ranked *run, size_t size) {
			if (size > 1) {
				load_windows(overflow, run, size, depth + WINDOW);
				sort_from(overflow, run, size, depth + WINDOW);
			}
		};
		Ranked *biggest = nullptr;
		size_t biggest_size = 1;
		for (Ranked *run = order, *end = order + n; run < end;) {
			Ranked *after = run + 1;
			while (after < end && same_window(*after, *run))
				after++;
			size_t size = static_cast<size_t>(after - run);
			if (size > biggest_size) {
				sort_on(biggest, biggest_size);
				biggest = run;
				biggest_size = size;
			} else {
				sort_on(run, size);
			}
			run = after;
		}
		if (biggest == nullptr)
			return;
		order = biggest;
		n = biggest_size;
		depth += WINDOW;
		load_windows(overflow, order, n, depth);
	}
}

} // namespace

std::vector<Ranked> in_byte_order(Overflow &overflow)
{
	if (overflow.group_room > GROUPS_KEPT) {
		overflow.groups.reset();
		overflow.group_room = 0;
	}
	overflow.group_count = 0;
	// Most data sets count nothing here: no name to free or sort.
	if (overflow.count == 0)
		return {};
	overflow.fallback.clear();
	std::vector<Ranked> order;
	order.reserve(overflow.count);
	for_each_entry(overflow, [&](uint32_t ref, const Entry *entry) {
		Ranked r{{0, 0}, 0, ref};
		load_window(r, name_of(overflow, entry), 0);
		order.push_back(r);
	});
	sort_from(overflow, order.data(), order.size(), 0);
	return order;
}

Counted counted(const Overflow &overflow, const Ranked &entry)
{
	const Entry *e = entry_at(overflow.arena, entry.ref);
	return {name_of(overflow, e), e->tally};
}

void prefetch(const Overflow &overflow, const Ranked &entry)
{
	__builtin_prefetch(entry_at(overflow.arena, entry.ref));
}
