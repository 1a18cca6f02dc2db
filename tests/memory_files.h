// SPDX-License-Identifier: ISC
// In-memory files, for tests that drive the filter through descriptors.
#ifndef CENSUS_TESTS_MEMORY_FILES_H
#define CENSUS_TESTS_MEMORY_FILES_H

#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "census.h"

// A descriptor of an in-memory file holding bytes, at offset 0.
inline int file_of(std::string_view bytes)
{
	int fd = memfd_create("census-test", 0);
	if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
		fd = -1;
	lseek(fd, 0, SEEK_SET);
	return fd;
}

// The rest of fd from its offset on.
inline std::string rest_of(int fd)
{
	std::string rest;
	char chunk[65536];
	for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
		rest.append(chunk, static_cast<size_t>(n));
	return rest;
}

// What census_run did with an input: its status, its output and what it
// left of the input for the next reader.
struct Outcome {
	int status;
	std::string out;
	std::string left;
};

// census_run over input read with a block of block_size bytes.
inline Outcome run_census(std::string_view input, size_t block_size = INPUT_SIZE)
{
	int in = file_of(input);
	int out = file_of("");
	Outcome r;
	r.status = census_run(in, out, stderr, block_size);
	lseek(out, 0, SEEK_SET);
	r.out = rest_of(out);
	r.left = rest_of(in);
	close(in);
	close(out);
	return r;
}

#endif
