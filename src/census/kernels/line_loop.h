// SPDX-License-Identifier: ISC
// The line loop: the line rule (input.h) applied to the lines a block
// holds whole, written once over a vector type V, for the tally loops'
// fast path (tally_loops.h) and for the batch splitter below. The reader's
// general path (input.cpp) applies the rule to the lines the kernels
// leave, after its refills.
//
// Everything here has internal linkage, as in the other kernel headers:
// the copies built for a wider instruction set stay in its file.
#ifndef CENSUS_KERNELS_LINE_LOOP_H
#define CENSUS_KERNELS_LINE_LOOP_H

#include <cstddef>
#include <cstdint>

#include "census/input.h"
#include "census/kernels/vectors.h"

namespace {

// The index of the lowest set bit of a nonzero mask.
inline int first_set(uint64_t mask)
{
	return __builtin_ctzll(mask);
}

// Bit k set when p[k] is a break, a line feed or a NUL, for k < 64; and in
// *odd when p[k] is a NUL, or a CR where V::MASKS_CR: the bytes for which a
// line needs the careful path.
template <LineVector V>
inline uint64_t breaks_and_odd(const char *p, uint64_t *odd)
{
	const V lf = V::splat8('\n');
	const V nul = V::splat8(0);
	const V cr = V::splat8('\r');
	uint64_t breaks = 0;
	uint64_t careful = 0;
	for (int k = 0; k < 64; k += V::BYTES) {
		V bytes = V::load(p + k);
		uint64_t zero = V::eq8(bytes, nul);
		breaks |= (V::eq8(bytes, lf) | zero) << k;
		if constexpr (V::MASKS_CR)
			zero |= V::eq8(bytes, cr);
		careful |= zero << k;
	}
	*odd = careful;
	return breaks;
}

// breaks_and_odd of the chunk from block[base], base < len; bytes past len
// are stale and never count.
template <LineVector V>
inline uint64_t chunk_masks(const char *block, size_t base, size_t len, uint64_t *odd)
{
	uint64_t breaks = breaks_and_odd<V>(block + base, odd);
	if (len - base < 64) {
		uint64_t held = (uint64_t{1} << (len - base)) - 1;
		breaks &= held;
		*odd &= held;
	}
	return breaks;
}

// Takes the lines from at.pos on that the block holds whole, in order, by
// the line rule: take(name, size) counts or keeps each one, or returns
// false to stop before it. Stops, too, before a line that ends the data set
// and before one the block does not hold whole, which the reader's general
// path takes; passes the lines taken and returns how many. The lines are
// found a chunk of 64 bytes at a time from its mask of breaks: a chunk with
// no NUL nor CR, and no CR just before it, needs no test of a line's last
// bytes (the fast path); the others take the careful path.
template <LineVector V, class Take>
[[gnu::always_inline]] inline size_t take_lines(Cursor &at, Take take)
{
	const char *block = at.block;
	const size_t len = at.len;
	size_t pos = at.pos;  // the first byte of the line in hand
	size_t base = pos;    // the chunk's first byte
	uint64_t cr_last = 0; // 1 when the byte before base is a CR of the line in hand
	size_t taken = 0;
	while (base < len) {
		uint64_t odd;
		uint64_t breaks = chunk_masks<V>(block, base, len, &odd);
		if ((odd | cr_last) == 0) [[likely]] {
			// Every break a line feed, with no CR before it where the
			// scan finds CRs: then the name is all the bytes before it.
			for (; breaks != 0; breaks &= breaks - 1) {
				size_t end = base + static_cast<size_t>(first_set(breaks));
				size_t size = end - pos;
				if constexpr (!V::MASKS_CR)
					size = name_size(block + pos, size, true);
				if (size == 0 || !take(block + pos, size))
					goto stop;
				taken++;
				pos = end + 1;
			}
		} else {
			while (breaks != 0) {
				size_t end = base + static_cast<size_t>(first_set(breaks));
				if (end == pos) // an empty line, or one that starts with a NUL
					goto stop;
				size_t size = end - pos;
				if (block[end] == '\n') {
					size = name_size(block + pos, size, true);
				} else {
					// The name ends at the NUL; the line goes on to its line
					// feed, past any NULs after it, in this chunk or the next.
					size = name_size(block + pos, size, false);
					do {
						breaks &= breaks - 1;
						while (breaks == 0) {
							base += 64;
							if (base >= len)
								goto stop;
							breaks = chunk_masks<V>(block, base, len, &odd);
						}
						end = base + static_cast<size_t>(first_set(breaks));
					} while (block[end] != '\n');
				}
				if (size == 0 || !take(block + pos, size))
					goto stop;
				taken++;
				pos = end + 1;
				breaks &= breaks - 1;
			}
		}
		cr_last = odd >> 63;
		base += 64;
	}
stop:
	pass(at, pos);
	return taken;
}

// The batch splitter: splits off the names of up to most lines the block
// holds whole, by the line rule, for the overflow once the table is
// handed off; returns how many.
template <LineVector V>
[[gnu::flatten]] size_t next_names(Cursor &at, Name *names, size_t most)
{
	size_t n = 0;
	return take_lines<V>(at, [&](const char *name, size_t size) {
		if (n == most)
			return false;
		names[n++] = Name{name, size};
		return true;
	});
}

} // namespace

#endif
