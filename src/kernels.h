// SPDX-License-Identifier: ISC
// The per-line loops, in one table for each instruction set the program is
// built with (kernel.h, isa_*.cpp); the one in use is chosen once, at start,
// from what the CPU has.
#ifndef CENSUS_KERNELS_H
#define CENSUS_KERNELS_H

#include <cstddef>
#include <cstdint>

#include "input.h"
#include "species_table.h"

struct Overflow;

// What the program calls of an instruction set's kernels.
struct Kernels {
	// The batch splitter: gives the names of up to most lines the block
	// holds whole, by the line rule (lines.h), stopping before one that
	// ends the data set; returns how many. It never reads.
	size_t (*next_names)(Cursor &at, Name *names, size_t most);
	// The keys of those of n names short enough for the table, each
	// followed by readable bytes up to KEY_READ from its first.
	void (*keys_of)(const Name *names, size_t n, Key *keys, const NameKey &seed);
	// The tally step for one key; false, with nothing changed, when the
	// name is new and the table is full.
	bool (*tally_key)(const Key &key, Census *census, int *distinct);
	// The fast path: counts the lines next_names would give, in the
	// table, or in the overflow when too long for a record, up to the
	// first new to a full table; returns how many it counted.
	size_t (*tally_lines)(Cursor &at, Census *census, int *distinct, Overflow &overflow);
};

// The kernels' inner steps, which the tests compare with references of
// their own.
struct Probes {
	// Bit k set when p[k] is a line feed or a NUL, k < 64.
	uint64_t (*breaks_of)(const char *p);
	// The lookup: index of the first record in use that holds the key's
	// name, or -1.
	int (*find_key)(const Key &key, const Census *census, int distinct);
	// Counts names in the table, in order, up to the first that is too
	// long for it or new to a full one; returns how many it counted.
	size_t (*tally_names)(const Name *names, size_t n, Census *census, int *distinct);
};

// An instruction set the kernels come in: its name, whether this CPU runs
// it, and its kernels (cpu.cpp).
struct InstructionSet {
	const char *name;
	bool (*runs_here)();
	const Kernels *kernels;
	const Probes *probes;
};

// The kernels in use.
const Kernels &kernels();

#endif
