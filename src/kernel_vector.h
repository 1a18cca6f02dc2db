// SPDX-License-Identifier: ISC
// What the kernels need of an instruction set's vector type V, so that a
// new set's file is checked against it before any loop is built over it.
#ifndef CENSUS_KERNEL_VECTOR_H
#define CENSUS_KERNEL_VECTOR_H

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "name_hash.h"
#include "species_table.h"

// V holds BYTES bytes: a key is KEY_READ bytes of whole vectors, and a
// chunk of the scan 64 bytes of them.
template <class V>
concept KernelVector = requires(const void *from, void *to, const char *name, size_t size, unsigned char byte, V v,
				const V *key, const NameKey &run_key) {
	requires V::BYTES <= static_cast<int>(KEY_READ) && KEY_READ % V::BYTES == 0 && 64 % V::BYTES == 0;
	// Whether the scan of a chunk finds its CRs, or each line tests its
	// last byte: a compare of V's costs less than the tests of the
	// chunk's lines, or more.
	{ V::MASKS_CR } -> std::convertible_to<bool>;
	// BYTES bytes, unaligned.
	{ V::load(from) } -> std::same_as<V>;
	// The first size bytes, zeros after them; the bytes up to BYTES from
	// name must be readable.
	{ V::load_prefix(name, size) } -> std::same_as<V>;
	V::store(to, v);
	// Every byte the same.
	{ V::splat8(byte) } -> std::same_as<V>;
	// A mask, bit k set when byte k of the two is equal.
	{ V::eq8(v, v) } -> std::same_as<uint64_t>;
	// The hash of a name of size bytes, whose zero-padded bytes are the
	// vectors at key.
	{ V::hash(key, name, size, run_key) } -> std::same_as<uint64_t>;
};

#endif
