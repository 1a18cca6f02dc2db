// SPDX-License-Identifier: ISC
// The dispatch: the table of an instruction set's kernels, the sets the
// program is built with, and the one in use, chosen at start from what the
// CPU has, since the next machine may have other ones. The tests and
// census_with, which compare every set, change the set in use with
// use_set: the one seam between them and the program, which keeps its
// choice.
#ifndef CENSUS_KERNELS_DISPATCH_H
#define CENSUS_KERNELS_DISPATCH_H

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "census/input.h"
#include "census/name_hash.h"
#include "census/species_table.h"

struct Overflow;

// What the program calls of an instruction set's kernels (line_loop.h,
// tally_loops.h).
struct Kernels {
	// The batch splitter: gives the names of up to most lines the block
	// holds whole, by the line rule, stopping before one that ends the
	// data set; returns how many. It never reads.
	size_t (*next_names)(Cursor &at, Name *names, size_t most);
	// The table key of a name short enough for the table, of size bytes
	// at name, followed by readable bytes up to KEY_READ from its first.
	TableKey (*padded_key)(const char *name, size_t size, const HashSecret &secret);
	// The tally step for one table key; false, with nothing changed, when
	// the name is new and the table is full.
	bool (*tally_key)(const TableKey &key, Census *census, int *distinct);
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
	Kernels kernels;
};

// Every instruction set the program is built with, in the order the choice
// tries them; the portable one, which every machine runs, last.
std::span<const InstructionSet *const> instruction_sets();

// The first of instruction_sets() this CPU runs: the program's choice.
const InstructionSet &chosen_set();

// The set in use: chosen_set(), unless use_set chose another.
const InstructionSet &set_in_use();

// Makes set, which must run here, the set in use.
void use_set(const InstructionSet &set);

// The kernels of the set in use.
const Kernels &kernels();

// Makes *key the table key of name under the kernels in use, whose hash
// every look-up agrees with; false, with nothing made, when the name is
// too long for the table. The name may have no readable bytes after it.
inline bool key_of(std::string_view name, const HashSecret &secret, TableKey *key)
{
	if (!fits_table(name.size()))
		return false;
	char padded[KEY_READ] = {};
	std::memcpy(padded, name.data(), name.size());
	*key = kernels().padded_key(padded, name.size(), secret);
	return true;
}

#endif
