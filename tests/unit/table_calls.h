// SPDX-License-Identifier: ISC
// The table's look-up and tally step as the tests call them, on one name
// given as a C string, under the kernels in use; the set in use for a
// scope; and the counts of a data set.
#ifndef CENSUS_TESTS_TABLE_CALLS_H
#define CENSUS_TESTS_TABLE_CALLS_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "kernel_probes.h"
#include "census/kernels/kernels.h"
#include "census/overflow/overflow.h"
#include "census/species_table.h"
#include "census/counting.h"

// Sets the instruction set in use for a scope, and puts the one before
// back after it: a table's keys are made by the set that counts in it.
struct UsingSet {
	const InstructionSet &before = set_in_use();
	explicit UsingSet(const InstructionSet &set) { use_set(set); }
	~UsingSet() { use_set(before); }
	UsingSet(const UsingSet &) = delete;
	UsingSet &operator=(const UsingSet &) = delete;
};

// The key of a name short enough for the table, under seed.
inline Key key_for(std::string_view name, const NameKey &seed)
{
	Key key{};
	key_of(name, seed, &key);
	return key;
}

// The index of the record among the first distinct that holds name, or -1.
inline int find(const char *name, const Census *census, int distinct)
{
	Key key;
	if (!key_of(name, census->key, &key)) // no record holds so long a name
		return -1;
	return probes_of(set_in_use()).find_key(key, census, distinct);
}

// The tally step for name; false, with nothing changed, when the name is
// new and the table is full, or too long for a record.
inline bool tally(const char *name, Census *census, int *distinct)
{
	Key key;
	return key_of(name, census->key, &key) && kernels().tally_key(key, census, distinct);
}

// Every name a data set has counted so far, with its count, none in both
// places: the table's records in use and the overflow's entries, whose
// slots this gives back as the report does, so that no more can be counted.
inline std::map<std::string, int64_t> counts_of(DataSetCounts &data_set)
{
	std::map<std::string, int64_t> counts;
	for (int i = 0; i < data_set.distinct; i++)
		counts[std::string(name_of(data_set.census->species[i]))] += data_set.census->species[i].tally;
	for_each_in_byte_order(data_set.overflow, [&counts](std::string_view name, int64_t count) {
		EXPECT_EQ(counts.count(std::string(name)), 0u) << "in the table and the overflow: " << name;
		counts[std::string(name)] += count;
	});
	return counts;
}

// The count of name in counts, or 0.
inline int64_t count_in(const std::map<std::string, int64_t> &counts, const std::string &name)
{
	auto at = counts.find(name);
	return at != counts.end() ? at->second : 0;
}

#endif
