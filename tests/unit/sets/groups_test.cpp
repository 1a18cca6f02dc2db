// SPDX-License-Identifier: ISC
// Unit tests for census-sets's groups: the index of the group columns'
// values.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sets/groups.h"

namespace {

// The groups' hash is seeded afresh for each table, so that groups made to
// share a bucket under one seed do not under the next.
TEST(SetsGroups, HashIsSeededForEachTable)
{
	Groups one, two;
	const std::string key = "Marsh\n";
	EXPECT_NE(one.index.hash_function()(key), two.index.hash_function()(key));
	EXPECT_NE(one.index.hash_function()(key), std::hash<std::string_view>{}(key));
	EXPECT_EQ(one.index.hash_function()(key), one.index.hash_function()(std::string_view(key)));
	uint32_t marsh = group_of(one, "Marsh\n"), spit = group_of(one, "Spit\n");
	EXPECT_EQ(group_of(one, "Marsh\n"), marsh);
	EXPECT_EQ(group_of(one, "Spit\n"), spit);
	EXPECT_NE(marsh, spit);
	free_groups(one);
}

} // namespace
