// SPDX-License-Identifier: ISC
// Unit tests for census-sets's command line.
#include <gtest/gtest.h>

#include <string>

#include "sets/options.h"

namespace {

// An empty count column or groups' file, as an unset shell variable gives,
// is refused, not read as no -w or -l: shares of rows would pass for shares
// of individuals.
TEST(SetsOptions, EmptyOptionValues)
{
	for (const char *option : {"-w", "-l"}) {
		Options o;
		std::string why;
		EXPECT_FALSE(parse_options({"-n", "Species", "-g", "Site", option, ""}, o, &why)) << option;
		EXPECT_EQ(why, std::string("option ") + option + " needs a value");
	}
	Options o;
	std::string why;
	EXPECT_TRUE(parse_options({"-n", "Species", "-g", "", "-w", "Count"}, o, &why)) << why; // a column named ''
}

} // namespace
