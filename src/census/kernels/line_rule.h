// SPDX-License-Identifier: ISC
// The line rule: a line ends at its line feed, and the bytes of the input
// after its last line feed are a line too. Its name is its bytes before
// its first break, a line feed or a NUL, whichever comes first, less a CR
// just before a line feed. A line whose name is empty (an empty line, a CR
// alone, one that starts with a NUL) ends the data set.
// Every reader of lines applies it from here: the kernels' loop (lines.h)
// and the reader's general path (input.cpp).
#ifndef CENSUS_LINE_RULE_H
#define CENSUS_LINE_RULE_H

#include <cstddef>

// Internal linkage: a copy built for a wider instruction set stays in its
// file.
namespace {

// The size of a line's name by the line rule, given the line's bytes
// before its first break and whether that break is its line feed.
inline size_t name_size(const char *line, size_t before, bool lf)
{
	return before - static_cast<size_t>(lf && before > 0 && line[before - 1] == '\r');
}

} // namespace

#endif
