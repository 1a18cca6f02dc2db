// SPDX-License-Identifier: ISC
// The forms of census-sets's messages on standard error, one for the
// options, the header and the rows alike.
#ifndef CENSUS_SETS_MESSAGES_H
#define CENSUS_SETS_MESSAGES_H

#include <cstdio>
#include <string>
#include <string_view>

#include "sets/block.h"

// Says a failure on err as "census-sets: " and format's text, a line of its
// own, and returns the status to exit with.
int fail(FILE *err, const char *format, ...);

// "row N", with the line it began on when quoted line breaks came before,
// so that an editor's line numbers find it too.
std::string location_of(const Table &table);

// text in single quotes, a NUL byte shown as \0, as a message cannot hold one.
std::string quoted(std::string_view text);

#endif
