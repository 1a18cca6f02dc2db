// SPDX-License-Identifier: ISC
// census-sets over given descriptors, so that tests and the fuzzer drive it.
#ifndef CENSUS_SETS_H
#define CENSUS_SETS_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "sets_encoding.h"
#include "sets_table.h"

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

// The usage lines, for the messages.
extern const char SETS_USAGE[];

// Reads the arguments after the program's name into options; false, with
// *why saying what is wrong, when they ask for nothing this program does.
bool parse_options(const std::vector<std::string> &arguments, Options &options, std::string *why);

// Reads the table from in, writes census's input to out and, when
// groups_out is not -1, the groups to it; messages go to err. Returns the
// exit status: nothing is written to out unless the whole table was read.
int sets_run(const Options &options, int in, int out, int groups_out, FILE *err,
	size_t read_size = TABLE_READ_SIZE);

#endif
