// SPDX-License-Identifier: ISC
// The table's look-up and tally step as the tests call them, on one name
// given as a C string, under the kernels in use; a table made by them; the
// set in use for a scope; and the counts of a data set.
#ifndef CENSUS_TESTS_TABLE_CALLS_H
#define CENSUS_TESTS_TABLE_CALLS_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "census/counting.h"
#include "census/kernels/dispatch.h"
#include "census/overflow/overflow.h"
#include "census/species_table.h"
#include "kernel_probes.h"

// Sets the instruction set in use for a scope, and puts the one before
// back after it: a table's keys are made by the set that counts in it.
struct UsingSet {
	const InstructionSet &before = set_in_use();
	explicit UsingSet(const InstructionSet &set) { use_set(set); }
	~UsingSet() { use_set(before); }
	UsingSet(const UsingSet &) = delete;
	UsingSet &operator=(const UsingSet &) = delete;
};

// The table key of a name short enough for the table, under secret.
inline TableKey key_for(std::string_view name, const HashSecret &secret)
{
	TableKey key{};
	key_of(name, secret, &key);
	return key;
}

// The index of the record among the first distinct that holds name, or -1.
inline int find(const char *name, const Census *census, int distinct)
{
	TableKey key;
	if (!key_of(name, census->secret, &key)) // no record holds so long a name
		return -1;
	return probes_of(set_in_use()).find_key(key, census, distinct);
}

// The tally step for name; false, with nothing changed, when the name is
// new and the table is full, or too long for a record.
inline bool tally(const char *name, Census *census, int *distinct)
{
	TableKey key;
	return key_of(name, census->secret, &key) && kernels().tally_key(key, census, distinct);
}

// A table whose first records hold the given distinct names, in order.
inline std::unique_ptr<Census> table_of(const std::vector<std::string> &names)
{
	auto table = std::make_unique<Census>();
	int distinct = 0;
	for (const auto &name : names)
		tally(name.c_str(), table.get(), &distinct);
	return table;
}

// Every name a data set has counted so far, with its count, none in both
// places: the table's records in use and the overflow's entries, whose
// slots this gives back as the report does, so that no more can be counted.
inline std::map<std::string, int64_t> counts_of(DataSetCounts &data_set)
{
	std::map<std::string, int64_t> counts;
	for (int i = 0; i < data_set.distinct; i++)
		counts[std::string(species_name_of(data_set.census->species[i]))] += data_set.census->species[i].tally;
	for_each_in_byte_order(*data_set.overflow, [&counts](std::string_view name, int64_t tally) {
		EXPECT_EQ(counts.count(std::string(name)), 0u) << "in the table and the overflow: " << name;
		counts[std::string(name)] += tally;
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
