// SPDX-License-Identifier: ISC
// The whole filter over given descriptors, so tests and the fuzzer can
// drive it.
#ifndef CENSUS_CENSUS_H
#define CENSUS_CENSUS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "census/input.h"
#include "common/system.h"

// Reads the data sets from in, a block of at most block_size bytes at a
// time, writes their reports to out and any failure to err; returns the
// exit status. Leaves a seekable in at the first byte it did not use. The
// names are hashed under seed, fresh for every run unless a test fixes it;
// the reports do not depend on it. With arguments, the program was given
// arguments, which it ignores: a count that cannot be read then says so.
// With notes, as for a person at a terminal, it says on err how it read a
// framing that looks mistaken: more than a number on the count's line, a
// line after it that is not empty, fewer data sets than the count.
int census_run(int in, int out, FILE *err, size_t block_size = INPUT_SIZE, uint64_t seed = fresh_seed(),
	       bool arguments = false, bool notes = false);

#endif
