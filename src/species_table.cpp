// SPDX-License-Identifier: ISC
// The census table: emptying it, and the order of its names.
#include "species_table.h"

#include <initializer_list>

void start_table(Census *census, uint64_t seed)
{
	std::memset(census->slot, 0, sizeof census->slot);
	census->key = name_key(seed);
}

void empty_table(Census *census, int *distinct)
{
	for (int i = 0; i < *distinct; i++)
		census->slot[census->slot_of[i]] = 0;
	*distinct = 0;
}

std::string_view name_of(const Species &record)
{
	const char *name = record.species_name;
	const void *end = std::memchr(name, '\0', LINE_SIZE);
	return {name, end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - name) : LINE_SIZE};
}

// The records' names are zero padded to LINE_SIZE bytes and hold no NUL, so
// their bytes as big-endian words compare as byte_order compares the names:
// the word at 23 covers the last bytes, and overlaps one that was equal.
int compare(const void *a, const void *b)
{
	const char *x = static_cast<const Species *>(a)->species_name;
	const char *y = static_cast<const Species *>(b)->species_name;
	for (int at : {0, 8, 16, LINE_SIZE - 8}) {
		uint64_t p = big_endian_word(x + at), q = big_endian_word(y + at);
		if (p != q)
			return p < q ? -1 : 1;
	}
	return 0;
}
