// SPDX-License-Identifier: ISC
// The dispatch: the rows of the sets built, as CMake lists them, the first
// of them this CPU runs, and the set in use.
#include "census/kernels/dispatch.h"

// Each set's row comes from its own file, built with its flags.
#define BUILT_SET(name) extern const InstructionSet name##_set;
#include "built_sets.inc"
#undef BUILT_SET

namespace {

// The sets in the order of choice, CMakeLists.txt's.
const InstructionSet *const SETS[] = {
#define BUILT_SET(name) &name##_set,
#include "built_sets.inc"
#undef BUILT_SET
};

// Chosen once, at start; changed only by use_set.
const InstructionSet *in_use = &chosen_set();

} // namespace

std::span<const InstructionSet *const> instruction_sets()
{
	return SETS;
}

const InstructionSet &chosen_set()
{
#if defined(__i386__) || defined(__x86_64__)
	// The x86 sets' tests read what this finds, and the choice may run
	// before the library's own constructors.
	__builtin_cpu_init();
#endif
	for (const InstructionSet *set : SETS)
		if (set->runs_here())
			return *set;
	return *SETS[std::size(SETS) - 1];
}

const InstructionSet &set_in_use()
{
	return *in_use;
}

void use_set(const InstructionSet &set)
{
	in_use = &set;
}

const Kernels &kernels()
{
	return in_use->kernels;
}
