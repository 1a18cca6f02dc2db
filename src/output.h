// SPDX-License-Identifier: ISC
// Buffered output to a file descriptor.
#ifndef CENSUS_OUTPUT_H
#define CENSUS_OUTPUT_H

#include <cstddef>

// A file descriptor and the bytes waiting to be written to it. After a
// failed write, error holds its errno and nothing more is written.
struct Output {
	int fd;
	char *block;
	size_t size;
	size_t used = 0;
	int error = 0;
};

// Appends size bytes to the output, writing the block out when it fills.
void put(Output &out, const char *bytes, size_t size);

// Writes out what the block holds; false once any write has failed.
bool flush(Output &out);

// Where up to size bytes, no more than the block holds, can be written at
// the block's end; the block is written out first when it lacks room. The
// bytes are not taken until taken() says how many there are. Inline: a
// report asks for it a line at a time.
inline char *room(Output &out, size_t size)
{
	if (out.used + size > out.size)
		flush(out);
	return out.block + out.used;
}

// Takes the size bytes written at room().
inline void taken(Output &out, size_t size)
{
	out.used += size;
}

#endif
