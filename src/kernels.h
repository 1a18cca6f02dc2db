// SPDX-License-Identifier: ISC
// The per-line loops, in one table for each instruction set the program is
// built with (kernel.h, isa_*.cpp); the one in use is chosen once, at start,
// from what the CPU has.
#ifndef CENSUS_KERNELS_H
#define CENSUS_KERNELS_H

#include <cstddef>
#include <cstdint>

#include "cpu.h"
#include "input.h"
#include "species_table.h"

struct Kernels {
	// Bit k set when p[k] is a line feed or a NUL, k < 64.
	uint64_t (*breaks_of)(const char *p);
	// Finds the breaks of the reader's chunk of up to 64 bytes from
	// block[from], as the per-line loops do.
	void (*scan_chunk)(Input &in, size_t from);
	// Gives up to most names of the lines that lie whole in the reader's
	// block and end in a line feed, stopping before an empty one or one
	// with a NUL; returns how many. It never reads.
	size_t (*next_names)(Input &in, Name *names, size_t most);
	// Index of the first of fingerprint[from, n) equal to want, or n.
	int (*next_fingerprint)(const uint16_t *fingerprint, int from, int n, uint16_t want);
	// The keys under seed of those of n names short enough for the table,
	// each followed by readable bytes up to KEY_READ from its first.
	void (*keys_of)(const Name *names, size_t n, Key *keys, uint64_t seed);
	// The scan: index of the first record in use that holds the key's
	// name, or -1.
	int (*find)(const Key &key, const Census *census, int distinct);
	// The tally step for one key; false, with nothing changed, when the
	// name is new and the table is full.
	bool (*tally_step)(const Key &key, Census *census, int *distinct);
	// Counts the reader's next lines in the table, as next_names would
	// give them, up to the first that is too long for it or new to a full
	// one; returns how many it counted.
	size_t (*tally_lines)(Input &in, Census *census, int *distinct);
	// Counts names in the table, in order, up to the first that is too
	// long for it or new to a full one; returns how many it counted. For
	// tests: the reader's lines go through tally_lines.
	size_t (*tally_names)(const Name *names, size_t n, Census *census, int *distinct);
};

// The kernels of isa, which the program must be built with.
const Kernels &kernels_of(Isa isa);

// The kernels in use: those of active_isa().
const Kernels &kernels();

#endif
