// SPDX-License-Identifier: ISC
// The table of an instruction set's kernels, and its row: what the choice
// of kernels (kernel_choice.h) picks from and the kernels' files
// (kernel.h, isa/*.cpp) define, below the program that calls them.
#ifndef CENSUS_KERNEL_TABLE_H
#define CENSUS_KERNEL_TABLE_H

#include <cstddef>

#include "census/input.h"
#include "census/species_table.h"

struct Overflow;

// What the program calls of an instruction set's kernels.
struct Kernels {
	// The batch splitter: gives the names of up to most lines the block
	// holds whole, by the line rule (lines.h), stopping before one that
	// ends the data set; returns how many. It never reads.
	size_t (*next_names)(Cursor &at, Name *names, size_t most);
	// The key of a name short enough for the table, of size bytes at
	// name, followed by readable bytes up to KEY_READ from its first.
	Key (*padded_key)(const char *name, size_t size, const NameKey &run_key);
	// The tally step for one key; false, with nothing changed, when the
	// name is new and the table is full.
	bool (*tally_key)(const Key &key, Census *census, int *distinct);
	// The fast path: counts the lines next_names would give, in the
	// table, or in the overflow when too long for a record, up to the
	// first new to a full table; returns how many it counted.
	size_t (*count_lines)(Cursor &at, Census *census, int *distinct, Overflow &overflow);
};

// An instruction set the kernels come in: its name, whether this CPU runs
// it, and its kernels. Each is defined by its own file, isa/NAME.cpp.
struct InstructionSet {
	const char *name;
	bool (*runs_here)();
	const Kernels *kernels;
};

#endif
