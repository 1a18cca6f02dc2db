// SPDX-License-Identifier: ISC
// Each set's probes, and a set found by its name.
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

std::vector<const InstructionSet *> runnable_sets()
{
	std::vector<const InstructionSet *> all;
	for (const InstructionSet *set : instruction_sets())
		if (set->runs_here())
			all.push_back(set);
	return all;
}
