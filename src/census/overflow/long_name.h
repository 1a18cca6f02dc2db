// SPDX-License-Identifier: ISC
// What the kernels call of the overflow: the count of a name too long for
// the table. Alone in its file, so that the kernels, built once for each
// instruction set, see no more of the overflow than this.
#ifndef CENSUS_OVERFLOW_LONG_NAME_H
#define CENSUS_OVERFLOW_LONG_NAME_H

#include <cstddef>

struct Overflow;

// Counts a name too long for the table, of size bytes at bytes; for the
// kernels, which keep to plain types. Never inlined: in a kernel's loop it
// would take the registers of the lines.
[[gnu::noinline]] void count_long_name(Overflow &overflow, const char *bytes, size_t size);

#endif
