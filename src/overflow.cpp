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

// The entry a reference stands for.
Entry *entry_at(const Arena &arena, uint32_t ref)
{
	uint32_t at = ref - 1;
	char *chunk = arena.chunks[at >> PLACE_BITS].get();
	return reinterpret_cast<Entry *>(chunk + (at & ((1u << PLACE_BITS) - 1)) * UNIT);
}

// The name of an entry.
std::string_view name_of(const Overflow &overflow, const Entry *entry)
{
	const auto *bytes = reinterpret_cast<const char *>(entry + 1);
	if (entry->size != ELSEWHERE)
		return {bytes, entry->size};
	uint64_t number;
	std::memcpy(&number, bytes, sizeof number);
	return overflow.adopted[number];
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

// The key's hash with every bit spread, for tables indexed by low bits.
uint64_t spread(uint64_t hash)
{
	uint64_t h = hash ^ hash >> 32;
	h *= 0xd6e8feb86659fd93u;
	return h ^ h >> 32;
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

} // namespace

uint32_t overflow_hash(std::string_view name, const Key *key)
{
	return key != nullptr ? static_cast<uint32_t>(spread(key->hash) >> 32) : hash_long(name);
}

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

void prefetch(const Overflow &overflow, const uint32_t *hashes, size_t n)
{
	if (overflow.slots.empty())
		return;
	size_t mask = overflow.slots.size() - 1;
	for (size_t j = 0; j < n; j++)
		__builtin_prefetch(&overflow.slots[hashes[j] & mask]);
	for (size_t j = 0; j < n; j++)
		if (uint32_t ref = overflow.slots[hashes[j] & mask].ref; ref != 0)
			__builtin_prefetch(entry_at(overflow.arena, ref));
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

void empty(Overflow &overflow)
{
	overflow.slots = std::vector<Slot>();
	overflow.count = 0;
	overflow.arena = Arena();
	overflow.adopted.clear();
}

int64_t overflow_tally(Overflow &overflow, std::string_view name)
{
	if (overflow.slots.empty())
		return 0;
	Key key = key_of(name.data(), name.size() < LINE_SIZE ? name.size() : 0);
	const Slot &slot = probe(overflow, name, overflow_hash(name, name.size() < LINE_SIZE ? &key : nullptr));
	return slot.ref != 0 ? entry_at(overflow.arena, slot.ref)->tally : 0;
}

namespace {

// The ranking of one entry.
Ranked ranked(const Overflow &overflow, uint32_t ref)
{
	std::string_view name = name_of(overflow, entry_at(overflow.arena, ref));
	Ranked r{{0, 0}, ref};
	for (size_t i = 0; i < 16; i++) {
		unsigned byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
		r.head[i / 8] = r.head[i / 8] << 8 | byte;
	}
	return r;
}

} // namespace

// Heads that differ order their names as byte_order does, since names hold
// no NUL; equal heads leave it to byte_order.
std::vector<Ranked> in_byte_order(Overflow &overflow)
{
	overflow.slots = std::vector<Slot>();
	std::vector<Ranked> order;
	order.reserve(overflow.count);
	for (uint32_t ref = first_entry(overflow); ref != 0; ref = next_entry(overflow, ref))
		order.push_back(ranked(overflow, ref));
	auto name = [&overflow](const Ranked &r) { return name_of(overflow, entry_at(overflow.arena, r.ref)); };
	std::sort(order.begin(), order.end(), [&name](const Ranked &a, const Ranked &b) {
		if (a.head[0] != b.head[0])
			return a.head[0] < b.head[0];
		if (a.head[1] != b.head[1])
			return a.head[1] < b.head[1];
		return byte_order(name(a), name(b)) < 0;
	});
	return order;
}

Counted counted(const Overflow &overflow, const Ranked &entry)
{
	const Entry *e = entry_at(overflow.arena, entry.ref);
	return {name_of(overflow, e), e->tally};
}
