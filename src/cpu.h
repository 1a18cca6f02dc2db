// SPDX-License-Identifier: ISC
// The instruction sets the per-line loops come in, one chosen at run time,
// since the next machine may have other ones.
#ifndef CENSUS_CPU_H
#define CENSUS_CPU_H

#include <span>
#include <string_view>

#include "kernels.h"

// Every instruction set the program is built with, in the order the choice
// tries them; the portable one, which every machine runs, last.
std::span<const InstructionSet> instruction_sets();

// The set named name if the program is built with it, else nullptr.
const InstructionSet *set_named(const char *name);

// The set in use: the first of instruction_sets() this CPU runs, unless
// use_set chose another.
const InstructionSet &set_in_use();

// Makes the loops use set, which must run here; for tests.
void use_set(const InstructionSet &set);

// Makes *key the key of name under the kernels in use, whose hash every
// look-up agrees with; false, with nothing made, when the name is too long
// for the table. The name may have no readable bytes after it.
bool key_of(std::string_view name, const NameKey &seed, Key *key);

#endif
