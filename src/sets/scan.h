// SPDX-License-Identifier: ISC
// The byte search of census-sets's row reader, its fast path: fields are
// short, but rows and quoted cells need not be.
#ifndef CENSUS_SETS_SCAN_H
#define CENSUS_SETS_SCAN_H

#include <cstddef>

// The first byte of bytes[from, len) that is a, b or c, or len, as a
// memchr for three bytes would find it.
size_t memchr3(const char *bytes, size_t from, size_t len, char a, char b, char c);

// The same search, adding to *tally the bytes equal to d before the one
// found: the delimiters of fields passed over, counted in the same pass.
size_t memchr3_tally(const char *bytes, size_t from, size_t len, char a, char b, char c, char d, size_t *tally);

#endif
