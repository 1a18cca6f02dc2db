// SPDX-License-Identifier: ISC
// The forms of census-sets's messages on standard error, one for the
// options, the header and the rows alike.
#ifndef CENSUS_SETS_MESSAGES_H
#define CENSUS_SETS_MESSAGES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "sets/block.h"
#include "sets/options.h"

// Says a failure on err as "census-sets: " and format's text, a line of its
// own, and returns the status to exit with.
int fail(FILE *err, const char *format, ...);

// "line N": the line of the file that the last row read begins on, or
// with breaks, the line breaks of the row before a cell, that the cell
// begins on, as an editor numbers lines (blank ones, and those inside
// quoted cells, too).
std::string location_of(const Table &table, uint64_t breaks = 0);

// "n one" or "n many", as n is 1 or not.
std::string plural(uint64_t n, const char *one, const char *many);

// The table's name in a message: its file, or standard input.
const char *input_name(const Options &options);

// Why the table's input failed, as a message says it: a read error after
// the file's name, or the bytes' fault.
std::string input_failure(const Options &options, const Table &table);

// text in single quotes, a NUL byte shown as \0, as a message cannot hold one.
std::string quoted(std::string_view text);

#endif
