// SPDX-License-Identifier: ISC
// The input: a file descriptor read a block at a time and handed out a line
// at a time, reading no more than the lines asked for need.
#ifndef CENSUS_INPUT_H
#define CENSUS_INPUT_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/output.h"

constexpr size_t INPUT_SIZE = size_t{64} * 1024; // bytes read at a time
constexpr size_t INPUT_PAD = 64;                 // readable bytes past a block, for vector loads

// The reader's place in its block, which the kernels and the reader's
// general path share. block[0, len) holds the bytes read and kept,
// block[pos, len) those not used yet. Invariants: pos <= len <= the
// reader's size, and INPUT_PAD bytes past that size are readable, for
// vector loads; the bytes before pos are used, and no one reads them
// again. pos moves on only through pass; only a refill moves the bytes
// (input.cpp), those not used yet to the block's front, and pos with them.
struct Cursor {
	char *block;
	size_t pos = 0;
	size_t len = 0;
};

// Passes the bytes before block[to]: the one way the place moves on.
// Forced inline: the kernels call it, and no copy built for a wider
// instruction set may serve other code.
[[gnu::always_inline]] inline void pass(Cursor &at, size_t to)
{
	assert(at.pos <= to && to <= at.len);
	at.pos = to;
}

// A file descriptor and the bytes read from it that are not used yet.
struct Input {
	int fd;
	size_t size;  // of the block, at least 1
	Output *tied; // flushed before each read, so a report shows before we wait;
	              // no read is made once it has failed
	Cursor at;
	bool ended = false;   // the descriptor has no more bytes, or failed
	int error = 0;        // errno of a failed read, or 0
	size_t past = 0;      // bytes of the last read past the Ctrl+Z that ended the
	                      // text on Windows, itself the first; 0 for none
	std::string spill{};  // the front of a line longer than the block, then its
	                      // name; or the name of a line with a NUL, whose
	                      // rest the refills may read over
};

// A name as the reader hands it out: its bytes and their number.
struct Name {
	const char *bytes;
	size_t size;
};

// The line rule: a line ends at its line feed, and the bytes of the input
// after its last line feed are a line too. Its name is its bytes before
// its first break, a line feed or a NUL, whichever comes first, less a CR
// just before a line feed. A line whose name is empty (an empty line, a CR
// alone, one that starts with a NUL) ends the data set. Every reader of
// lines applies it from here: the kernels' line loop
// (kernels/line_loop.h) and the reader's general path (input.cpp). Here,
// the size of a line's name, given the line's bytes before its first
// break and whether that break is its line feed; forced inline, as pass
// is.
[[gnu::always_inline]] inline size_t name_size(const char *line, size_t before, bool lf)
{
	return before - static_cast<size_t>(lf && before > 0 && line[before - 1] == '\r');
}

// What read_count found.
enum class CountStatus { ok, missing, not_number, too_large, utf16 };

// Reads the count of data sets as "%d" would: white space, a sign, digits;
// a UTF-8 byte order mark before them, at the very start, is passed over.
CountStatus read_count(Input &in, int *cases);

// Discards the rest of the current line, however long; true when it held
// more than blanks, as a framing line that says more than it should does.
bool skip_line(Input &in);

// The reader's general path, for the lines the kernels leave: reads the
// next line, refilling the block as it needs, and gives its name by the
// line rule. The name lies in in.spill when the line did not fit
// the block or holds a NUL, else in the block; either way it holds until
// the next call. False when the input ends before any byte.
bool next_name(Input &in, std::string_view *name);

// Whether the input has nothing more to give.
bool exhausted(const Input &in);

// Sets a seekable descriptor's offset back to the first unused byte, so
// that the next reader of the file finds the rest.
void return_unread(Input &in);

#endif
