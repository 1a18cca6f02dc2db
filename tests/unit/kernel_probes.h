// SPDX-License-Identifier: ISC
// The tests' view of the kernels: each instruction set's inner steps, which
// the tests compare with references of their own, and a set found by its
// name. The set in use the tests change with use_set (dispatch.h).
#ifndef CENSUS_TESTS_KERNEL_PROBES_H
#define CENSUS_TESTS_KERNEL_PROBES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "census/kernels/dispatch.h"

// One set's inner steps.
struct Probes {
	const char *set; // the name of the set whose V they are built over
	// Bit k set when p[k] is a line feed or a NUL, k < 64.
	uint64_t (*breaks_of)(const char *p);
	// The look-up: index of the first record in use that holds the key's
	// name, or -1.
	int (*find_key)(const TableKey &key, const Census *census, int distinct);
	// Counts names in the table, in order, up to the first that is too
	// long for it or new to a full one; returns how many it counted.
	size_t (*tally_names)(const Name *names, size_t n, Census *census, int *distinct);
};

// The probes of a set the program is built with.
const Probes &probes_of(const InstructionSet &set);

// The set named name if the program is built with it, else nullptr.
const InstructionSet *set_named(const char *name);

// The sets the program is built with that this CPU runs.
std::vector<const InstructionSet *> runnable_sets();

#endif
