// SPDX-License-Identifier: ISC
// census-sets's command line, read into options before any byte of the
// table, so that a mistyped option costs no read.
#ifndef CENSUS_SETS_OPTIONS_H
#define CENSUS_SETS_OPTIONS_H

#include <string>
#include <vector>

#include "sets/encoding.h"

// What the command line asks for.
struct Options {
	bool help = false;               // --help: the usage, and nothing read
	bool list = false;               // a plain list, one name a line
	std::string name;                // -n: the names' column
	std::vector<std::string> groups; // -g: the columns whose values make a group
	std::string weight;              // -w: the column that says how many a row saw
	std::string groups_file;         // -l: where the groups go, one a line
	char delimiter = '\0';           // -d, or '\0' to find it from the header
	bool raw = false;                // -r: quotes are bytes like any other
	Encoding encoding = Encoding::utf8;
	std::string file;                // the table, or "" for standard input
};

// The usage lines, for --help and after a message about the options.
extern const char SETS_USAGE[];

// Reads the arguments after the program's name into options; false, with
// *why saying what is wrong, when they ask for nothing this program does.
bool parse_options(const std::vector<std::string> &arguments, Options &options, std::string *why);

#endif
