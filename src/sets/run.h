// SPDX-License-Identifier: ISC
// census-sets over given descriptors, so that tests and the fuzzer drive it.
#ifndef CENSUS_SETS_H
#define CENSUS_SETS_H

#include <cstddef>
#include <cstdio>

#include "common/replacing.h"
#include "sets/block.h"
#include "sets/options.h"

// Reads the table from in, writes census's input to out and, when groups
// is not nullptr, the groups to it; messages go to err. Returns the exit
// status: nothing is written to out or to groups unless the whole table
// was read, and the groups are in place before census's input is written,
// so that a reader that waits for census finds them.
int sets_run(const Options &options, int in, int out, Replacement *groups, FILE *err,
	size_t read_size = TABLE_READ_SIZE);

#endif
