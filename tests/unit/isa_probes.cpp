// SPDX-License-Identifier: ISC
// One instruction set's probes, built with its flags: the set's file for
// its V alone, CENSUS_ISA_FILE, and the kernels' inner steps over it.

// The set's probes in place of its row, which the program's build of the
// file defines: before tally_loops.h, which otherwise defines the row.
#define INSTRUCTION_SET(name, cpu_test) \
	extern const Probes name##_probes = {#name, breaks_of<V>, find_key<V>, tally_names<V>}

#include "census/kernels/tally_loops.h"
#include "kernel_probes.h"

namespace {

// The breaks of a chunk alone, without the bytes that need the careful path.
template <KernelVector V>
uint64_t breaks_of(const char *p)
{
	uint64_t odd;
	return breaks_and_odd<V>(p, &odd);
}

// Counts names in the table, in order, up to the first that is too long for
// it or new to a full one; returns how many it counted.
template <KernelVector V>
size_t tally_names(const Name *names, size_t n, Census *census, int *distinct)
{
	const HashSecret &secret = census->secret;
	size_t i = 0;
	while (i < n && fits_table(names[i].size) &&
	       tally_step<V>(load_key<V>(names[i].bytes, names[i].size, secret), census, distinct))
		i++;
	return i;
}

// The index of the record that holds a table key made elsewhere, or -1.
template <KernelVector V>
int find_key(const TableKey &key, const Census *census, int distinct)
{
	return place_of<V>(load_key<V>(key), census, distinct).index;
}

} // namespace

#include CENSUS_ISA_FILE
