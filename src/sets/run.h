// SPDX-License-Identifier: ISC
// census-sets over given descriptors, so that tests and the fuzzer drive it.
#ifndef CENSUS_SETS_H
#define CENSUS_SETS_H

#include <cstddef>
#include <cstdio>

#include "sets/block.h"
#include "sets/options.h"

// Reads the table from in, writes census's input to out and, when
// groups_out is not -1, the groups to it; messages go to err. Returns the
// exit status: nothing is written to out unless the whole table was read.
int sets_run(const Options &options, int in, int out, int groups_out, FILE *err,
	size_t read_size = TABLE_READ_SIZE);

#endif
