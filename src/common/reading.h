// SPDX-License-Identifier: ISC
// A descriptor read into a block, as both programs read their input: the
// bytes not used yet moved to the block's front, then a read after them,
// its text ended as the platform ends a text.
#ifndef CENSUS_READING_H
#define CENSUS_READING_H

#include <cstddef>

// What one read gave: text, the bytes of text it read; past, those it read
// after the Ctrl+Z that ends a text on Windows, which are not text; ended
// once the descriptor has no more to give (at its end, at that Ctrl+Z, or
// after a failure), and error the errno of a failed read, or 0.
struct TextRead {
	size_t text;
	size_t past;
	bool ended;
	int error;
};

// Moves block[*pos, *len), the bytes read and not used yet, to the block's
// front, and *pos to 0, so that a read appends to them.
void keep_unused(char *block, size_t *pos, size_t *len);

// Reads once from fd into the size bytes at into, retrying after a signal.
TextRead read_text(int fd, char *into, size_t size);

#endif
