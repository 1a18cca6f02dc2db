// SPDX-License-Identifier: ISC
// The per-line loops, in one table for each instruction set the program is
// built with (kernel.h, isa_*.cpp); the one in use is chosen once, at start,
// from what the CPU has (kernel_choice.h), and a name's key is made by it.
#ifndef CENSUS_KERNELS_H
#define CENSUS_KERNELS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "input.h"
#include "species_table.h"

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
// it, and its kernels. Each is defined by its own file, isa_NAME.cpp.
struct InstructionSet {
	const char *name;
	bool (*runs_here)();
	const Kernels *kernels;
};

// The kernels in use, fixed at start.
const Kernels &kernels();

// Makes *key the key of name under the kernels in use, whose hash every
// look-up agrees with; false, with nothing made, when the name is too long
// for the table. The name may have no readable bytes after it.
inline bool key_of(std::string_view name, const NameKey &run_key, Key *key)
{
	if (!fits_table(name.size()))
		return false;
	char padded[KEY_READ] = {};
	std::memcpy(padded, name.data(), name.size());
	*key = kernels().padded_key(padded, name.size(), run_key);
	return true;
}

#endif
