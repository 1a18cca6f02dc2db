// SPDX-License-Identifier: ISC
// Unit tests for census-sets's command line, as getopt_long reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sets/options.h"

namespace {

// An empty count column or groups' file, as an unset shell variable gives,
// is refused, not read as no -w or -l: shares of rows would pass for shares
// of individuals.
TEST(SetsOptions, EmptyOptionValues)
{
	// An empty argument of its own is how the shell passes an unset variable in quotes.
	for (const char *option : {"-w", "-l"}) {
		Options o;
		std::string why;
		// The name and group columns are given, so the empty value is the one thing left to
		// refuse.
		EXPECT_FALSE(parse_options({"-n", "Species", "-g", "Site", option, ""}, o, &why)) << option;
		EXPECT_EQ(why, std::string("option ") + option + " needs a value");
	}
	Options o;
	std::string why;
	EXPECT_TRUE(parse_options({"-n", "Species", "-g", "", "-w", "Count"}, o, &why)) << why; // a column named ''
	Options empty;
	// The long form can carry its empty value after the equals sign. The message names the option
	// as it was written, --labels and not -l.
	EXPECT_FALSE(parse_options({"-n", "Species", "-g", "Site", "--labels="}, empty, &why));
	EXPECT_EQ(why, "option --labels needs a value");
}

// The same options in each of getopt_long's forms, read again and again
// in one process, as getopt keeps its state in globals.
TEST(SetsOptions, EveryFormReadsAlike)
{
	// In order: values as arguments of their own; values joined to their letters; the file ahead
	// of the options, which getopt_long has to move past; and long names cut to a prefix that fits
	// one option, with -- before the file.
	const std::vector<std::vector<std::string>> forms = {
		{"-r", "-n", "Species", "-g", "Site", "-g", "Day", "-w", "N", "-l", "sites.txt", "-d", ";", "t.csv"},
		{"-rnSpecies", "-gSite", "-gDay", "-wN", "-lsites.txt", "-d;", "t.csv"},
		{"t.csv", "-rn", "Species", "--group=Site", "--group", "Day", "--count=N", "--labels=sites.txt",
			"--delimiter=;"},
		{"--raw", "--name=Species", "--gr=Site", "--gr=Day", "--cou=N", "--lab", "sites.txt", "--del", ";", "--",
			"t.csv"},
	};
	// The second round reads the first form after the last one, which ended at a --. A scan
	// position left over from that call would show here.
	for (int round = 0; round < 2; round++)
		for (const std::vector<std::string> &form : forms) {
			Options o;
			std::string why;
			SCOPED_TRACE(form[0] + " " + form[1]);
			ASSERT_TRUE(parse_options(form, o, &why)) << why;
			EXPECT_TRUE(o.raw);
			EXPECT_EQ(o.name, "Species");
			// Repeated -g options add up, in the order given.
			EXPECT_EQ(o.groups, (std::vector<std::string>{"Site", "Day"}));
			EXPECT_EQ(o.weight, "N");
			EXPECT_EQ(o.groups_file, "sites.txt");
			EXPECT_EQ(o.delimiter, ';');
			EXPECT_EQ(o.file, "t.csv");
		}
}

TEST(SetsOptions, TheNewOptions)
{
	Options o;
	std::string why;
	// In -qn the q is a flag and the n takes the next argument. --missing is given in both of its
	// long forms and collects both values.
	ASSERT_TRUE(parse_options({"-qn", "a", "-w", "n", "--ragged", "--empty-count=0", "--missing=NA", "--missing",
		"NULL", "-e", "cp1252"}, o, &why)) << why;
	EXPECT_TRUE(o.quoted);
	EXPECT_TRUE(o.ragged);
	// A count of 0 must differ from no count at all. The assertion stops the test before an empty
	// optional is dereferenced.
	ASSERT_TRUE(o.empty_count.has_value());
	EXPECT_EQ(*o.empty_count, 0u);
	EXPECT_EQ(o.missing, (std::vector<std::string>{"NA", "NULL"}));
	EXPECT_EQ(o.encoding, Encoding::cp1252);
	Options big;
	// This is 2^63 - 1, the largest count taken. The loop below starts one past it, then tries
	// 2^64, which would wrap to 0 in 64 bits. -w is present throughout, as --empty-count is
	// refused without it.
	EXPECT_TRUE(parse_options({"-n", "a", "-w", "n", "--empty-count", "9223372036854775807"}, big, &why)) << why;
	for (const char *bad : {"9223372036854775808", "18446744073709551616", "-1", "", "1.0"}) {
		Options refused;
		EXPECT_FALSE(parse_options({"-n", "a", "-w", "n", "--empty-count", bad}, refused, &why)) << bad;
	}
}

TEST(SetsOptions, Refused)
{
	struct Case {
		std::vector<std::string> arguments;
		std::string why;
	};
	// Messages name the option at fault, not the whole argument: -x out of -rxn, --bogus without
	// its =1, and the full --quoted for the prefix --q.
	const std::vector<Case> cases = {
		{{"-x"}, "unknown option -x"},
		{{"-rxn", "a"}, "unknown option -x"},
		{{"--bogus=1", "-n", "a"}, "unknown option --bogus"},
		{{"-n", "a", "--list=x"}, "option --list takes no value"},
		{{"-n", "a", "--q=1"}, "option --quoted takes no value"},
		{{"-n"}, "option -n needs a value"},
		{{"-rn"}, "option -n needs a value"},
		{{"--name"}, "option --name needs a value"},
		{{"-n", "a", "--empty-count"}, "option --empty-count needs a value"},
		{{"-n", "a", "-q", "-r"}, "-q reads quotes, and -r reads them as bytes: which one?"},
		{{"-n", "a", "--empty-count=1"}, "--empty-count says what an empty count of -w is, and there is no -w"},
		{{"--list", "--ragged"}, "--list takes a plain list, one name a line: no columns"},
		{{"-n", "a", "x", "y"}, "one table at a time: 'y'"},
	};
	for (const Case &c : cases) {
		Options o;
		std::string why;
		EXPECT_FALSE(parse_options(c.arguments, o, &why)) << c.arguments[0];
		EXPECT_EQ(why, c.why);
	}
}

TEST(SetsOptions, HelpAndVersionAskForNothingElse)
{
	// Each list but the bare ones holds something otherwise refused, an unknown option or a second
	// table, and none has the -n that a run needs.
	for (const std::vector<std::string> &arguments :
		std::vector<std::vector<std::string>>{{"--help", "-x"}, {"-h"}, {"--he"}, {"--version", "x", "y"}}) {
		Options o;
		std::string why;
		EXPECT_TRUE(parse_options(arguments, o, &why)) << why;
		EXPECT_TRUE(o.help || o.version) << arguments[0];
	}
	Options o;
	std::string why;
#if defined(_WIN32)
	// On Windows this asks for help and so needs no -n. Elsewhere it is an operand like any other,
	// and the name column must be given.
	EXPECT_TRUE(parse_options({"/?"}, o, &why));
	EXPECT_TRUE(o.help);
#else
	EXPECT_TRUE(parse_options({"-n", "a", "/?"}, o, &why)) << why; // a file's name
	EXPECT_EQ(o.file, "/?");
#endif
}

} // namespace
