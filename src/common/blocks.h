// SPDX-License-Identifier: ISC
// Blocks of memory straight from the system, owned as arrays: the arena's
// blocks and the hash index's slots, which grow past what the heap should
// hold, on huge pages where the system has them.
#ifndef CENSUS_BLOCKS_H
#define CENSUS_BLOCKS_H

#include <cstddef>
#include <memory>
#include <new>

#include "common/system.h"

// Gives a block back to the system, which needs its size.
struct BlockFree {
	size_t bytes = 0;
	void operator()(void *block) const { free_large_block(block, bytes); }
};

// count objects of T, zeroed, in a block of their own.
template <typename T>
using Block = std::unique_ptr<T[], BlockFree>;

// A block for count objects of T, or nullptr when the system has none.
template <typename T>
Block<T> try_block(size_t count)
{
	size_t bytes = count * sizeof(T);
	return Block<T>(static_cast<T *>(large_block(bytes)), BlockFree{bytes});
}

// The same, out of memory when the system has none.
template <typename T>
Block<T> block_of(size_t count)
{
	Block<T> block = try_block<T>(count);
	if (block == nullptr)
		throw std::bad_alloc(); // as operator new does: census_run ends the run
	return block;
}

#endif
