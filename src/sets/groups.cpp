// SPDX-License-Identifier: ISC
// The groups and their names, kept until the whole table is read.
#include "sets/groups.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "common/xxh3.h"

namespace {

// Room for extra more bytes at the end of group's names, grown by half
// again: realloc can move a large block's pages without copying them.
void grow_names(NameSet &group, size_t extra)
{
	if (group.capacity - group.size >= extra)
		return;
	size_t grown = group.capacity + group.capacity / 2;
	// A new group asked for 20 bytes gets 0 + 20 + 64 = 84; with 80 of those used, 10 more make it
	// 84 + 42 = 126.
	if (grown < group.size + extra)
		grown = group.size + extra + 64;
	// The old pointer stays in group until realloc succeeds, so that after a bad_alloc free_groups
	// can still free the block.
	auto *names = static_cast<char *>(std::realloc(group.names, grown));
	if (names == nullptr)
		throw std::bad_alloc();
	group.names = names;
	group.capacity = grown;
}

} // namespace

size_t GroupKeyHash::operator()(std::string_view key) const
{
	return static_cast<size_t>(XXH3_64bits_withSeed(key.data(), key.size(), seed));
}

uint32_t group_of(Groups &groups, std::string_view key)
{
	if (groups.last != UINT32_MAX && groups.list[groups.last].key == key)
		return groups.last;
	auto found = groups.index.find(key);
	if (found != groups.index.end())
		return groups.last = found->second;
	auto g = static_cast<uint32_t>(groups.list.size());
	// The push can move the list, so no NameSet reference may be held across this call.
	groups.list.push_back(NameSet{GroupKey(key)});
	groups.index.emplace(GroupKey(key), g);
	return groups.last = g;
}

char *reserve_name(Groups &groups, uint32_t g, size_t most)
{
	NameSet &group = groups.list[g];
	size_t head = groups.weighted ? sizeof(uint64_t) : 0;
	// The 1 is for the line feed commit_name adds; the pointer returned holds only until the
	// group's names next grow.
	grow_names(group, head + most + 1);
	return group.names + group.size + head;
}

bool commit_name(Groups &groups, uint32_t g, size_t size, uint64_t count)
{
	NameSet &group = groups.list[g];
	constexpr auto MOST = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
	// Compared by subtraction, as the sum could pass the signed range: with total 2 short of MOST,
	// a count of 3 is refused.
	if (count > MOST - static_cast<uint64_t>(group.total))
		return false;
	// size stays put, so the next name overwrites this one, but the group stays listed.
	if (count == 0)
		return true;
	group.total += static_cast<int64_t>(count);
	if (groups.weighted) {
		std::memcpy(group.names + group.size, &count, sizeof count);
		group.size += sizeof count;
	}
	group.names[group.size + size] = '\n';
	group.size += size + 1;
	return true;
}

void write_sets(Groups &groups, Output &out)
{
	std::string count = std::to_string(groups.list.size()) + "\n\n";
	put(out, count.data(), count.size());
	for (size_t g = 0; g < groups.list.size(); g++) {
		NameSet &group = groups.list[g];
		if (g > 0)
			put(out, "\n", 1);
		if (!groups.weighted && group.size > 0) // an empty group has no block
			put(out, group.names, group.size);
		else
			for (size_t at = 0; at < group.size;) {
				uint64_t times;
				std::memcpy(&times, group.names + at, sizeof times);
				at += sizeof times;
				const char *name = group.names + at;
				// The search begins past the count, whose bytes may themselves hold a line feed's
				// value, as a count of 10 does; commit_name's line feed ends it.
				size_t size = static_cast<size_t>(static_cast<const char *>(std::memchr(name, '\n', group.size - at)) - name) + 1;
				for (uint64_t k = 0; k < times && out.error == 0; k++)
					put(out, name, size);
				at += size;
			}
		std::free(group.names);
		group.names = nullptr;
		group.size = group.capacity = 0;
	}
}

void write_group_keys(const Groups &groups, Output &out)
{
	for (const NameSet &group : groups.list) {
		std::string_view key = group.key;
		// For two cells a and b the first cut writes a tab, and the last, where cut + 1 is the
		// size left, a line feed.
		for (size_t cut; (cut = key.find('\n')) != std::string_view::npos; key.remove_prefix(cut + 1)) {
			put(out, key.data(), cut);
			put(out, cut + 1 < key.size() ? "\t" : "\n", 1);
		}
	}
}

void free_groups(Groups &groups)
{
	for (NameSet &group : groups.list)
		std::free(group.names);
	groups.list.clear();
	groups.index.clear();
}
