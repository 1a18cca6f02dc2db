// SPDX-License-Identifier: ISC
// The choice of kernels: the instruction sets the program is built with,
// one chosen at start from what the CPU has, since the next machine may
// have other ones.
#ifndef CENSUS_KERNEL_CHOICE_H
#define CENSUS_KERNEL_CHOICE_H

#include <span>

#include "census/kernels/kernel_table.h"

// Every instruction set the program is built with, in the order the choice
// tries them; the portable one, which every machine runs, last.
std::span<const InstructionSet *const> instruction_sets();

// The first of instruction_sets() this CPU runs: the set the program uses.
const InstructionSet &chosen_set();

#endif
