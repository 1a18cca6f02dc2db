// SPDX-License-Identifier: ISC
// The data sets census-sets writes: a group for each distinct value of the
// group columns, in the order the groups first come, each holding its
// names in row order.
#ifndef CENSUS_SETS_GROUPS_H
#define CENSUS_SETS_GROUPS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/output.h"
#include "common/system.h"

// A group's key: its group cells, in UTF-8, each followed by a line feed.
using GroupKey = std::string;

// One data set. names holds its rows' names, each followed by a line feed,
// and in a weighted table each preceded by its count, 8 bytes in the
// machine's order; total is the names census will count.
struct NameSet {
	GroupKey key;
	char *names = nullptr;
	size_t size = 0;
	size_t capacity = 0;
	int64_t total = 0;
};

// A hash of group keys that finds a GroupKey from a std::string_view,
// under a seed drawn for each table against hash flooding: no table made
// in advance can put its groups in one bucket and make each row's search
// a long one.
struct GroupKeyHash {
	using is_transparent = void;
	uint64_t seed = fresh_seed();
	size_t operator()(std::string_view key) const;
};

// The groups in the order they first came, and the hash index that finds
// each by its key. last is the group of the row before, a cache that finds
// the group of rows sorted by group without a hash.
struct Groups {
	bool weighted = false;
	std::vector<NameSet> list;
	std::unordered_map<GroupKey, uint32_t, GroupKeyHash, std::equal_to<>> index;
	uint32_t last = UINT32_MAX;
};

// The number of the group of key, a new one at the end when there is none,
// so that groups are written in the order they first come.
uint32_t group_of(Groups &groups, std::string_view key);

// Reserves room for a name of up to most bytes at the end of group g's
// names, so that it is converted straight into place; it counts only once
// commit_name says how long it came out.
char *reserve_name(Groups &groups, uint32_t g, size_t most);

// Commits the size bytes written at reserve_name as a name of group g, to
// be written count times; false, with nothing committed, when the group's
// total would pass the 64-bit count census keeps.
bool commit_name(Groups &groups, uint32_t g, size_t size, uint64_t count);

// Writes census's input: the count of groups, an empty line, then each
// group's names, an empty line between two groups. Gives each group's
// memory back once written.
void write_sets(Groups &groups, Output &out);

// Writes each group's key on a line of its own, its cells split by tabs.
void write_group_keys(const Groups &groups, Output &out);

// Frees the groups' names and index, also after a failure, when
// write_sets has not.
void free_groups(Groups &groups);

#endif
