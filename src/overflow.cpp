// SPDX-License-Identifier: ISC
// The overflow tally: an open-addressing table of hashes over entries kept
// in an arena.
#include "overflow.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr size_t UNIT = 8;                   // entries start on multiples of it
constexpr int PLACE_BITS = 17;               // CHUNK_SIZE / UNIT places a chunk
constexpr size_t MAX_CHUNKS = (size_t{1} << (32 - PLACE_BITS)) - 1;

static_assert(CHUNK_SIZE / UNIT == size_t{1} << PLACE_BITS, "a reference's place fills its bits");

// The reference of the entry at byte offset in chunk. 0 means a free slot,
// so references count from 1.
uint32_t reference(size_t chunk, size_t offset)
{
	return static_cast<uint32_t>((chunk << PLACE_BITS | offset / UNIT) + 1);
}

// Bytes an entry takes in the arena, with its name and padding.
size_t footprint(const Entry *entry)
{
	size_t bytes = entry->size == ELSEWHERE ? sizeof(uint64_t) : entry->size;
	return (sizeof(Entry) + bytes + UNIT - 1) / UNIT * UNIT;
}

// Room for an entry of size bytes after its header; returns its reference.
uint32_t allocate(Arena &arena, size_t size)
{
	size_t need = (sizeof(Entry) + size + UNIT - 1) / UNIT * UNIT;
	if (arena.chunks.empty() || arena.used.back() + need > CHUNK_SIZE) {
		if (arena.chunks.size() == MAX_CHUNKS) { // no reference reaches further
			if (std::new_handler handler = std::get_new_handler())
				handler();
			throw std::bad_alloc();
		}
		arena.chunks.emplace_back(new char[CHUNK_SIZE]);
		arena.used.push_back(0);
	}
	size_t chunk = arena.chunks.size() - 1;
	size_t offset = arena.used[chunk];
	arena.used[chunk] += need;
	return reference(chunk, offset);
}

// A hash of a name of any length, eight bytes at a time.
uint32_t hash_long(std::string_view name)
{
	uint64_t h = name.size() * 0x9e3779b97f4a7c15u;
	size_t i = 0;
	for (; i + 8 <= name.size(); i += 8) {
		uint64_t w;
		std::memcpy(&w, name.data() + i, 8);
		h = (h ^ w) * 0xbf58476d1ce4e5b9u;
		h ^= h >> 31;
	}
	uint64_t tail = 0;
	std::memcpy(&tail, name.data() + i, name.size() - i);
	h = (h ^ tail) * 0x94d049bb133111ebu;
	h ^= h >> 29;
	h *= 0xd6e8feb86659fd93u;
	return static_cast<uint32_t>(h >> 32);
}

// The hash that places a name among the slots.
uint32_t overflow_hash(std::string_view name, const Key *key)
{
	return key != nullptr ? static_cast<uint32_t>(spread_hash(*key) >> 32) : hash_long(name);
}

// Puts the entry ref into the first free slot from its hash on.
void place(std::vector<Slot> &slots, uint32_t hash, uint32_t ref)
{
	size_t mask = slots.size() - 1;
	size_t at = hash & mask;
	while (slots[at].ref != 0)
		at = (at + 1) & mask;
	slots[at] = {hash, ref};
}

// Doubles the slots. The old ones go first and the entries are placed anew
// from the arena, so that two tables of slots are never held at once.
void grow(Overflow &overflow)
{
	size_t size = overflow.slots.empty() ? 1024 : 2 * overflow.slots.size();
	overflow.slots = std::vector<Slot>();
	overflow.slots.assign(size, Slot{0, 0});
	for (uint32_t ref = first_entry(overflow); ref != 0; ref = next_entry(overflow, ref))
		place(overflow.slots, entry_at(overflow.arena, ref)->hash, ref);
}

// Adds a new entry for name with a tally of 1; returns its reference.
uint32_t add(Overflow &overflow, std::string_view name, uint32_t hash, std::string *owner)
{
	bool own_string = name.size() > ARENA_NAME_MAX;
	uint32_t ref = allocate(overflow.arena, own_string ? sizeof(uint64_t) : name.size());
	Entry *entry = entry_at(overflow.arena, ref);
	entry->tally = 1;
	entry->hash = hash;
	auto *bytes = reinterpret_cast<char *>(entry + 1);
	if (own_string) {
		uint64_t number = overflow.adopted.size();
		if (owner != nullptr && owner->data() == name.data() && owner->size() == name.size())
			overflow.adopted.push_back(std::move(*owner));
		else
			overflow.adopted.emplace_back(name);
		entry->size = ELSEWHERE;
		std::memcpy(bytes, &number, sizeof number);
	} else {
		entry->size = static_cast<uint32_t>(name.size());
		std::memcpy(bytes, name.data(), name.size());
	}
	return ref;
}

// The slot that holds name, or the free one where it would go.
Slot &probe(Overflow &overflow, std::string_view name, uint32_t hash)
{
	size_t mask = overflow.slots.size() - 1;
	for (size_t at = hash & mask;; at = (at + 1) & mask) {
		Slot &slot = overflow.slots[at];
		if (slot.ref == 0 || (slot.hash == hash && name_of(overflow, entry_at(overflow.arena, slot.ref)) == name))
			return slot;
	}
}

// Counts name in the overflow tally.
void count_in_overflow(Overflow &overflow, std::string_view name, uint32_t hash, std::string *owner)
{
	// At most seven eighths of the slots are taken, so probes stay short.
	if (8 * (overflow.count + 1) > 7 * overflow.slots.size())
		grow(overflow);
	Slot &slot = probe(overflow, name, hash);
	if (slot.ref != 0) {
		entry_at(overflow.arena, slot.ref)->tally++;
		return;
	}
	slot = {hash, add(overflow, name, hash, owner)};
	overflow.count++;
}

// Where a key's search starts in the index.
size_t index_home(const Key &key)
{
	return static_cast<size_t>(spread_hash(key)) & (INDEX_SIZE - 1);
}

// Fills the index from the full table.
void build_index(TableIndex &index, const Census *census)
{
	std::memset(index.slot, 0, sizeof index.slot);
	for (int i = 0; i < MAX_SPECIES; i++) {
		const Species &record = census->species[i];
		Key key = key_of(record.species_name, std::strlen(record.species_name));
		size_t at = index_home(key);
		while (index.slot[at] != 0)
			at = (at + 1) & (INDEX_SIZE - 1);
		index.slot[at] = static_cast<uint16_t>(i + 1);
	}
	index.built = true;
}

// The index of the full table's record that holds key, or -1.
int indexed(const TableIndex &index, const Census *census, const Key &key)
{
	uint16_t want = fingerprint_of(key);
	for (size_t at = index_home(key); index.slot[at] != 0; at = (at + 1) & (INDEX_SIZE - 1)) {
		int i = index.slot[at] - 1;
		if (census->fingerprint[i] == want && holds(census->species[i], key))
			return i;
	}
	return -1;
}

constexpr size_t PREFETCHED = 32; // names whose look-ups are started together

// Counts up to PREFETCHED names once the table is full. Their slots, and
// the entries the slots point to, are most likely in no cache, so the
// loads for all of them are started before any is waited for.
void count_past_table(const std::string_view *names, size_t n, Census *census, Overflow &overflow)
{
	Key keys[PREFETCHED];
	uint32_t hashes[PREFETCHED];
	for (size_t j = 0; j < n; j++) {
		bool fits = names[j].size() < LINE_SIZE;
		if (fits)
			keys[j] = key_of(names[j].data(), names[j].size());
		hashes[j] = overflow_hash(names[j], fits ? &keys[j] : nullptr);
		if (!overflow.slots.empty())
			__builtin_prefetch(&overflow.slots[hashes[j] & (overflow.slots.size() - 1)]);
	}
	for (size_t j = 0; j < n && !overflow.slots.empty(); j++) {
		const Slot &slot = overflow.slots[hashes[j] & (overflow.slots.size() - 1)];
		if (slot.ref != 0)
			__builtin_prefetch(entry_at(overflow.arena, slot.ref));
	}
	for (size_t j = 0; j < n; j++) {
		if (names[j].size() < LINE_SIZE) {
			int i = indexed(overflow.index, census, keys[j]);
			if (i >= 0) {
				census->species[i].tally++;
				continue;
			}
		}
		count_in_overflow(overflow, names[j], hashes[j], nullptr);
	}
}

} // namespace

static_assert(MAX_SPECIES < INDEX_SIZE / 2, "the index stays at most half full");
static_assert(sizeof(Species) >= offsetof(Species, species_name) + KEY_READ,
	      "key_of may read a record's name");

Entry *entry_at(const Arena &arena, uint32_t ref)
{
	uint32_t at = ref - 1;
	char *chunk = arena.chunks[at >> PLACE_BITS].get();
	return reinterpret_cast<Entry *>(chunk + (at & ((1u << PLACE_BITS) - 1)) * UNIT);
}

std::string_view name_of(const Overflow &overflow, const Entry *entry)
{
	const auto *bytes = reinterpret_cast<const char *>(entry + 1);
	if (entry->size != ELSEWHERE)
		return {bytes, entry->size};
	uint64_t number;
	std::memcpy(&number, bytes, sizeof number);
	return overflow.adopted[number];
}

uint32_t first_entry(const Overflow &overflow)
{
	return overflow.count > 0 ? 1 : 0;
}

uint32_t next_entry(const Overflow &overflow, uint32_t ref)
{
	const Arena &arena = overflow.arena;
	uint32_t at = ref - 1;
	size_t chunk = at >> PLACE_BITS;
	size_t offset = (at & ((1u << PLACE_BITS) - 1)) * UNIT + footprint(entry_at(arena, ref));
	if (offset >= arena.used[chunk]) { // chunks are filled in order and never left empty
		chunk++;
		offset = 0;
	}
	return chunk == arena.chunks.size() ? 0 : reference(chunk, offset);
}

void drop_slots(Overflow &overflow)
{
	overflow.slots = std::vector<Slot>();
}

void empty(Overflow &overflow)
{
	drop_slots(overflow);
	overflow.count = 0;
	overflow.arena = Arena();
	overflow.adopted.clear();
	overflow.index.built = false;
}

void count_name(std::string_view name, Census *census, int *distinct, Overflow &overflow, std::string *owner)
{
	if (name.size() >= LINE_SIZE) {
		count_in_overflow(overflow, name, overflow_hash(name, nullptr), owner);
		return;
	}
	Key key = key_of(name.data(), name.size());
	if (!overflow.index.built) {
		// The scan decides until a name finds the table full.
		if (tally_key(key, census, distinct))
			return;
		build_index(overflow.index, census);
	} else if (int i = indexed(overflow.index, census, key); i >= 0) {
		census->species[i].tally++;
		return;
	}
	count_in_overflow(overflow, name, overflow_hash(name, &key), owner);
}

void count_names(const std::string_view *names, size_t n, Census *census, int *distinct, Overflow &overflow)
{
	size_t i = 0;
	for (; i < n && !overflow.index.built; i++) {
		i += tally_names(names + i, n - i, census, distinct);
		if (i < n)
			count_name(names[i], census, distinct, overflow);
	}
	for (; i < n; i += PREFETCHED)
		count_past_table(names + i, std::min(n - i, PREFETCHED), census, overflow);
}

int64_t overflow_tally(Overflow &overflow, std::string_view name)
{
	if (overflow.slots.empty())
		return 0;
	Key key = padded_key(name.data(), name.size() < LINE_SIZE ? name.size() : 0);
	const Slot &slot = probe(overflow, name, overflow_hash(name, name.size() < LINE_SIZE ? &key : nullptr));
	return slot.ref != 0 ? entry_at(overflow.arena, slot.ref)->tally : 0;
}
