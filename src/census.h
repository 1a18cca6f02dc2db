// SPDX-License-Identifier: ISC
// The whole filter over given descriptors, so tests and the fuzzer can
// drive it.
#ifndef CENSUS_CENSUS_H
#define CENSUS_CENSUS_H

#include <cstddef>
#include <cstdio>

#include "input.h"

// Reads the data sets from in, a block of at most block_size bytes at a
// time, writes their reports to out and any failure to err; returns the
// exit status. Leaves a seekable in at the first byte it did not use.
int census_run(int in, int out, FILE *err, size_t block_size = INPUT_SIZE);

#endif
