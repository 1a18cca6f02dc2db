// SPDX-License-Identifier: ISC
// census-sets's command line, read into options before any byte of the
// table, so that a mistyped option costs no read.
#ifndef CENSUS_SETS_OPTIONS_H
#define CENSUS_SETS_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sets/encoding.h"

// What the command line asks for.
struct Options {
	bool help = false;               // --help: the options, and nothing read
	bool version = false;            // --version: the version, and nothing read
	bool list = false;               // a plain list, one name a line
	std::string name;                // -n: the names' column
	std::vector<std::string> groups; // -g: the columns whose values make a group
	std::string weight;              // -w: the column that says how many a row saw
	std::string groups_file;         // -l: where the groups go, one a line
	char delimiter = '\0';           // -d, or '\0' to find it from the header
	bool raw = false;                // -r: quotes are bytes like any other, whatever the delimiter
	bool quoted = false;             // -q: quotes read as RFC 4180 has them, in a tab table too
	bool ragged = false;             // --ragged: rows whose fields are not the header's read as they come
	std::optional<uint64_t> empty_count; // --empty-count: the count of an empty count cell
	std::vector<std::string> missing;    // --missing: the texts of a cell that has no value
	Encoding encoding = Encoding::utf8;
	std::string file;                // the table, or "" for standard input
};

// The options, a line each, for --help.
extern const char SETS_HELP[];

// The line after a message about the options.
extern const char SETS_TRY[];

// Reads the arguments after the program's name into options; false, with
// *why saying what is wrong, when they ask for nothing this program does.
bool parse_options(const std::vector<std::string> &arguments, Options &options, std::string *why);

#endif
