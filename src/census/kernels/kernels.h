// SPDX-License-Identifier: ISC
// The kernels in use: one instruction set's table (kernel_table.h), chosen
// once, at start, from what the CPU has (kernel_choice.h); a name's key is
// made by them.
#ifndef CENSUS_KERNELS_H
#define CENSUS_KERNELS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "census/kernels/kernel_table.h"
#include "census/species_table.h"

// The kernels in use, fixed at start.
const Kernels &kernels();

// Makes *key the key of name under the kernels in use, whose hash every
// look-up agrees with; false, with nothing made, when the name is too long
// for the table. The name may have no readable bytes after it.
inline bool key_of(std::string_view name, const NameKey &run_key, Key *key)
{
	if (!fits_table(name.size()))
		return false;
	char padded[KEY_READ] = {};
	std::memcpy(padded, name.data(), name.size());
	*key = kernels().padded_key(padded, name.size(), run_key);
	return true;
}

#endif
