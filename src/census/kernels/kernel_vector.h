// SPDX-License-Identifier: ISC
// What the kernels need of an instruction set's vector type V, so that a
// new set's file is checked against it before any loop is built over it.
#ifndef CENSUS_KERNEL_VECTOR_H
#define CENSUS_KERNEL_VECTOR_H

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "census/kernels/line_vector.h"
#include "census/name_hash.h"
#include "census/species_table.h"

// A vector the line rule's loop can scan with, which also keys names: a
// key is KEY_READ bytes of whole vectors.
template <class V>
concept KernelVector = LineVector<V> && requires(void *to, const char *name, size_t size, V v, const V *key,
						 const NameKey &run_key) {
	requires V::BYTES <= static_cast<int>(KEY_READ) && KEY_READ % V::BYTES == 0;
	// The first size bytes, zeros after them; the bytes up to BYTES from
	// name must be readable.
	{ V::load_prefix(name, size) } -> std::same_as<V>;
	V::store(to, v);
	// The hash of a name of size bytes, whose zero-padded bytes are the
	// vectors at key.
	{ V::hash(key, name, size, run_key) } -> std::same_as<uint64_t>;
};

#endif
