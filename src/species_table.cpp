// SPDX-License-Identifier: ISC
// The census table: emptying it, and the order of its names.
#include "species_table.h"

#include <algorithm>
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

namespace {

// A record as the sort moves it: the first six bytes of its name as a
// big-endian number, over its index. Keys whose bytes differ compare as
// the names do; a tie is settled by the names.
constexpr int INDEX_BITS = 16;
constexpr uint64_t INDEX = (uint64_t{1} << INDEX_BITS) - 1;
static_assert(MAX_SPECIES <= INDEX + 1, "a record's index fits its key");

// Whether key a's record comes before key b's.
bool key_before(const Species *species, uint64_t a, uint64_t b)
{
	if ((a ^ b) > INDEX)
		return a < b;
	return compare(&species[a & INDEX], &species[b & INDEX]) < 0;
}

// Below this many records an insertion sort beats std::sort's set-up.
constexpr int INSERTION_MOST = 24;

} // namespace

void sort_records(const Species *species, int n, uint16_t *order)
{
	if (n <= 1) { // a data set of one name, or none
		order[0] = 0;
		return;
	}
	// A name's first byte is not 0, so no key comes before keys[-1], 0: the
	// insertion sort stops there without counting.
	uint64_t room[1 + MAX_SPECIES];
	room[0] = 0;
	uint64_t *keys = room + 1;
	for (int i = 0; i < n; i++)
		keys[i] = (big_endian_word(species[i].species_name) & ~INDEX) | static_cast<uint64_t>(i);
	if (n <= INSERTION_MOST) {
		for (int i = 1; i < n; i++) {
			uint64_t key = keys[i];
			int j = i;
			for (; key_before(species, key, keys[j - 1]); j--)
				keys[j] = keys[j - 1];
			keys[j] = key;
		}
	} else {
		std::sort(keys, keys + n, [species](uint64_t a, uint64_t b) { return key_before(species, a, b); });
	}
	for (int i = 0; i < n; i++)
		order[i] = static_cast<uint16_t>(keys[i] & INDEX);
}
