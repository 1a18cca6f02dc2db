// SPDX-License-Identifier: ISC
// The arena's blocks and the entries made in them.
#include "census/overflow/arena.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

constexpr size_t PAGE = ARENA_UNIT << PAGE_UNIT_BITS; // the first block's size, and every block's unit
// Pages a 32-bit reference reaches, less one: a reference is one more than
// its unit, and must not wrap to 0.
constexpr size_t MAX_PAGES = (size_t{1} << (32 - PAGE_UNIT_BITS)) - 1;
constexpr size_t BLOCK_MAX = size_t{256} << 20; // the arena grows by blocks of at most this

static_assert(PAGE == size_t{64} << 10, "a first block of 64 KiB");
static_assert(sizeof(Entry) + ARENA_NAME_MAX + ARENA_UNIT <= PAGE, "an empty block takes any entry");
static_assert(sizeof(Entry) % ARENA_UNIT == 0, "names start right after their entries");

// A block's size in bytes, which its deleter keeps for the system.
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
	Block<char> block;
	while (pages > 0 && (block = try_block<char>(pages * PAGE)) == nullptr)
		pages /= 2;
	if (block == nullptr)
		throw std::bad_alloc(); // as operator new does: census_run ends the run
	arena.first_page.push_back(arena.pages.size());
	for (size_t p = 0; p < pages; p++)
		arena.pages.push_back(block.get() + p * PAGE);
	arena.blocks.push_back(std::move(block));
	arena.used.push_back(0);
}

// Takes the bytes of an entry whose name is size bytes, or LONG_NAME, at
// the end of the current block, or of the next when it has no room left;
// returns its reference.
uint32_t allocate(Arena &arena, uint32_t size)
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
	assert(arena.used[arena.current] <= block_size(arena, arena.current));
	return reference(arena, arena.current, offset);
}

} // namespace

uint32_t add_entry(Arena &arena, std::string_view name, uint32_t hash, int64_t tally, std::string *movable)
{
	bool long_name = name.size() > ARENA_NAME_MAX;
	uint32_t ref = allocate(arena, long_name ? LONG_NAME : static_cast<uint32_t>(name.size()));
	Entry *entry = entry_at(arena, ref);
	entry->tally = tally;
	entry->hash = hash;
	auto *bytes = reinterpret_cast<char *>(entry + 1);
	if (long_name) {
		uint64_t number = arena.long_names.size();
		if (movable != nullptr && movable->data() == name.data() && movable->size() == name.size())
			arena.long_names.push_back(std::move(*movable));
		else
			arena.long_names.emplace_back(name);
		entry->size = LONG_NAME;
		std::memcpy(bytes, &number, sizeof number);
	} else {
		entry->size = static_cast<uint32_t>(name.size());
		std::memcpy(bytes, name.data(), name.size());
	}
	arena.entries++;
	return ref;
}

void empty_arena(Arena &arena)
{
	arena.entries = 0;
	arena.current = 0;
	if (!arena.used.empty())
		arena.used[0] = 0;
	arena.long_names.clear();
}
