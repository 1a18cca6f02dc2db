// SPDX-License-Identifier: ISC
// The census table: emptying it, and the order of its names.
#include "census/species_table.h"

#include <algorithm>
#include <cstring>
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
// big-endian number, over its index. Keys are sorted as numbers: those
// whose bytes differ then lie as their names do, and each run of keys that
// share their bytes is put in the order of the names.
constexpr int INDEX_BITS = 16;
constexpr uint64_t INDEX = (uint64_t{1} << INDEX_BITS) - 1;
static_assert(MAX_SPECIES <= INDEX + 1, "a record's index fits its key");

// Below this many records an insertion sort beats std::sort's set-up.
constexpr int INSERTION_MOST = 24;

// Sorts the run of keys [first, last), whose names share their first
// bytes, by the names: by insertion, the run being short as a rule.
void sort_tied(const Species *species, uint64_t *first, uint64_t *last)
{
	auto before = [species](uint64_t a, uint64_t b) { return compare(&species[a & INDEX], &species[b & INDEX]) < 0; };
	if (last - first > INSERTION_MOST) {
		std::sort(first, last, before);
		return;
	}
	for (uint64_t *p = first + 1; p < last; p++) {
		uint64_t key = *p;
		uint64_t *q = p;
		for (; q > first && before(key, q[-1]); q--)
			*q = q[-1];
		*q = key;
	}
}

} // namespace

void sort_records(const Species *species, int n, uint16_t *order)
{
	if (n <= 1) { // a data set of one name, or none
		order[0] = 0;
		return;
	}
	// Below the keys, a 0 that none of them is under: the insertion sort
	// stops there without counting.
	uint64_t room[1 + MAX_SPECIES];
	room[0] = 0;
	uint64_t *keys = room + 1;
	for (int i = 0; i < n; i++)
		keys[i] = (big_endian_word(species[i].species_name) & ~INDEX) | static_cast<uint64_t>(i);
	if (n <= INSERTION_MOST) {
		for (uint64_t *p = keys + 1; p < keys + n; p++) {
			uint64_t key = *p;
			uint64_t *q = p;
			for (; key < q[-1]; q--)
				*q = q[-1];
			*q = key;
		}
	} else {
		std::sort(keys, keys + n);
	}
	for (int i = 1; i < n; i++) {
		if ((keys[i] ^ keys[i - 1]) > INDEX)
			continue;
		int end = i + 1;
		while (end < n && (keys[end] ^ keys[i]) <= INDEX)
			end++;
		sort_tied(species, keys + i - 1, keys + end);
		i = end;
	}
	for (int i = 0; i < n; i++)
		order[i] = static_cast<uint16_t>(keys[i] & INDEX);
}
