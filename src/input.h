// SPDX-License-Identifier: ISC
// The input: a file descriptor read a block at a time and handed out a line
// at a time, reading no more than the lines asked for need.
#ifndef CENSUS_INPUT_H
#define CENSUS_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "output.h"

constexpr size_t INPUT_SIZE = size_t{64} * 1024; // bytes read at a time
constexpr size_t INPUT_PAD = 64;                 // readable bytes past a block, for vector loads

// The reader's place in its block: block[pos, len) is not used yet, and
// bit k of breaks stands for block[base + k], a line feed or NUL not yet
// passed, found by scanning block[base, end), at most 64 bytes. The
// kernels move it along the lines they take (kernel.h); the reader, when it
// reads more (input.cpp).
struct Cursor {
	char *block; // INPUT_PAD readable bytes past the reader's size
	size_t pos = 0;
	size_t len = 0;
	size_t base = 0;
	size_t end = 0;
	uint64_t breaks = 0;
};

// Passes the line whose line feed is block[lf], the first break left.
inline void pass_line(Cursor &at, size_t lf)
{
	at.breaks &= at.breaks - 1;
	at.pos = lf + 1;
}

// Moves to block[pos], forgetting every break found: those before pos may
// have been passed already, those after it are found again.
inline void restart_at(Cursor &at, size_t pos)
{
	at.pos = at.base = at.end = pos;
	at.breaks = 0;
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
	std::string spill{};  // the name of a line longer than the block
	char stash[INPUT_PAD] = {}; // a short name from spill, with readable bytes after it
};

// A name as the reader hands it out: its bytes and their number.
struct Name {
	const char *bytes;
	size_t size;
};

// What read_count found.
enum class Count { ok, missing, not_number, too_large, utf16 };

// Reads the count of data sets as "%d" would: white space, a sign, digits;
// a UTF-8 byte order mark before them, at the very start, is passed over.
Count read_count(Input &in, int *cases);

// Discards the rest of the current line, however long.
void skip_line(Input &in);

// Reads the next line and gives the name it carries: its bytes before any
// NUL, with the line feed and a carriage return before it dropped. The name
// lies in in.spill when the line did not fit the block, else in the block;
// either way it holds until the next call, and a name shorter than
// INPUT_PAD bytes is followed by readable bytes up to INPUT_PAD from its
// first. False when the input ends before any byte.
bool next_name(Input &in, std::string_view *name);

// Whether the input has nothing more to give.
bool exhausted(const Input &in);

// Sets a seekable descriptor's offset back to the first unused byte, so
// that the next reader of the file finds the rest.
void return_unread(Input &in);

#endif
