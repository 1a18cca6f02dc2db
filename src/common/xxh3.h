// SPDX-License-Identifier: ISC
// xxHash's XXH3, as both programs take it: from its header alone, every
// function inlined and static in each file that includes this one, so
// that each instruction set's file has a copy built with its flags.
#ifndef CENSUS_XXH3_H
#define CENSUS_XXH3_H

#define XXH_INLINE_ALL
#include <xxhash.h>

#endif
