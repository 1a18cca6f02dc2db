// SPDX-License-Identifier: ISC
// Where a table's bytes come from: its descriptor as it is, or through the
// layers that its first bytes call for, gzip's inflation and UTF-16 made
// UTF-8, so that the row reader sees UTF-8 or a code page alone.
#ifndef CENSUS_SETS_SOURCE_H
#define CENSUS_SETS_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "sets/gzip.h"

// The layers of a table's input. raw holds bytes read from the descriptor
// and not used yet, from raw_pos on; units, in the same way, UTF-16 that
// is not converted yet. Set up by open_table (block.cpp) once it has seen
// the first bytes, and then changed by read_source alone. fault says why
// the bytes are not what their layer takes, in a message's words.
struct Source {
	Inflater *inflater = nullptr; // gzip's, or nullptr for none
	bool utf16 = false;           // the bytes are UTF-16, made UTF-8 here
	bool big_endian = false;      // the UTF-16's order
	std::string raw;
	size_t raw_pos = 0;
	bool raw_ended = false;       // the descriptor has no more to give
	bool member_open = false;     // within a gzip member, not between two
	std::string units;
	size_t units_pos = 0;
	uint64_t units_read = 0;      // UTF-16 bytes converted, for the messages
	std::string spare;            // UTF-8 made and not handed out, for a read
	                              // with room for less than a character
	std::string fault;
};

// Reads up to size bytes of the table from fd, through the source's layers,
// into into; the number read, 0 at the end, or -1 when a read failed (errno
// set) or the bytes are not what a layer takes (source.fault set).
ptrdiff_t read_source(Source &source, int fd, char *into, size_t size);

// Frees what the layers hold.
void close_source(Source &source);

#endif
