// SPDX-License-Identifier: ISC
// The tests' choice of kernels, and each set's probes, found by its name.
#include "kernel_probes.h"

#include <cstdlib>
#include <cstring>

// Each set's probes come from its file, built once more with its flags.
#define BUILT_SET(name) extern const Probes name##_probes;
#include "built_sets.inc"
#undef BUILT_SET

namespace {

const Probes *const PROBES[] = {
#define BUILT_SET(name) &name##_probes,
#include "built_sets.inc"
#undef BUILT_SET
};

const InstructionSet *in_use = &chosen_set();

} // namespace

const Probes &probes_of(const InstructionSet &set)
{
	for (const Probes *probes : PROBES)
		if (std::strcmp(probes->set, set.name) == 0)
			return *probes;
	std::abort(); // every set built has its probes
}

const InstructionSet *set_named(const char *name)
{
	for (const InstructionSet *set : instruction_sets())
		if (std::strcmp(set->name, name) == 0)
			return set;
	return nullptr;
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
	return *in_use->kernels;
}
