// SPDX-License-Identifier: ISC
// Buffered output to a file descriptor.
#ifndef CENSUS_OUTPUT_H
#define CENSUS_OUTPUT_H

#include <cstddef>

constexpr size_t OUTPUT_SIZE = size_t{64} * 1024; // bytes of a program's output block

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

// Reserves up to size bytes, no more than the block holds, at the block's
// end and returns where they start; the block is written out first when
// it lacks room. Nothing is output until commit() says how many bytes were
// written there. Inline: a report asks for it a line at a time.
inline char *reserve(Output &out, size_t size)
{
	if (out.used + size > out.size)
		flush(out);
	return out.block + out.used;
}

// Commits the size bytes written where reserve() pointed.
inline void commit(Output &out, size_t size)
{
	out.used += size;
}

// Closes standard output, where some failures to write show only then,
// and says such a failure on standard error as program's; returns the
// status to exit with: status, or 1 when it was 0 and the close failed.
int close_stdout(const char *program, int status);

#endif
