// SPDX-License-Identifier: ISC
// The census table: keys, the lookup and the sort order.
#include "species_table.h"

#include <initializer_list>

#include "kernels.h"
#include "name_hash.h"

Key key_of(const char *name, size_t size, uint64_t seed)
{
	Key key{};
	std::memcpy(key.bytes, name, size);
	key.hash = hash_name(name, size, seed);
	return key;
}

int find(const char *key, const Census *census, int distinct)
{
	size_t size = std::strlen(key);
	if (size >= LINE_SIZE) // no record holds so long a name
		return -1;
	return kernels().find(key_of(key, size, census->seed), census, distinct);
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

bool tally(const char *name, Census *census, int *distinct)
{
	size_t size = std::strlen(name);
	return size < LINE_SIZE && kernels().tally_step(key_of(name, size, census->seed), census, distinct);
}
