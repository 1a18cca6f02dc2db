// SPDX-License-Identifier: ISC
// In-memory files, for tests that drive the filter through descriptors.
#ifndef CENSUS_TESTS_MEMORY_FILES_H
#define CENSUS_TESTS_MEMORY_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "census/input.h"

// A descriptor of a new file that is gone once closed: in memory on
// Linux, a temporary file in binary mode on Windows.
int scratch_file();

// A descriptor of a scratch file holding bytes, at offset 0.
int file_of(std::string_view bytes);

// The rest of fd from its offset on.
std::string rest_of(int fd);

// What census_run did with an input: its status, its output and what it
// left of the input for the next reader.
struct Outcome {
	int status;
	std::string out;
	std::string left;
};

// The key the tests hash names under, so that a failure can be repeated.
constexpr uint64_t TEST_SEED = 0x243f6a8885a308d3u;

// census_run over input read with a block of block_size bytes.
Outcome run_census(std::string_view input, size_t block_size = INPUT_SIZE);

// Text of lines ended by line feeds as census writes it, with the
// platform's line ends.
std::string written(std::string_view text);

#endif
