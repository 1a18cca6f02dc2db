// SPDX-License-Identifier: ISC
// The census table: emptying it, and the order of its names.
#include "census/species_table.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

void start_table(Census *census, uint64_t seed)
{
	std::memset(census->slot, 0, sizeof census->slot);
	census->secret = hash_secret(seed);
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
int compare_species(const void *a, const void *b)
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

// A record as the sort moves it, its head: the first six bytes of its
// name as a big-endian number, over its index. Heads are sorted as
// numbers: those whose bytes differ then lie as their names do, and each
// run of heads that share their bytes is put in the order of the names.
constexpr int INDEX_BITS = 16;
constexpr uint64_t INDEX = (uint64_t{1} << INDEX_BITS) - 1;
static_assert(MAX_SPECIES <= INDEX + 1, "a record's index fits its head");

// Below this many records an insertion sort beats std::sort's set-up.
constexpr int INSERTION_MOST = 24;

// Sorts the run of heads [first, last), whose names share their first
// bytes, by the names: by insertion, the run being short as a rule.
void sort_tied(const Species *species, uint64_t *first, uint64_t *last)
{
	auto before = [species](uint64_t a, uint64_t b) { return compare_species(&species[a & INDEX], &species[b & INDEX]) < 0; };
	if (last - first > INSERTION_MOST) {
		std::sort(first, last, before);
		return;
	}
	for (uint64_t *p = first + 1; p < last; p++) {
		uint64_t head = *p;
		uint64_t *q = p;
		for (; q > first && before(head, q[-1]); q--)
			*q = q[-1];
		*q = head;
	}
}

} // namespace

void sort_records(const Species *species, int n, uint16_t *order)
{
	if (n <= 1) { // a data set of one name, or none
		order[0] = 0;
		return;
	}
	// Below the heads, a 0 that none of them is under: the insertion sort
	// stops there without counting.
	uint64_t room[1 + MAX_SPECIES];
	room[0] = 0;
	uint64_t *heads = room + 1;
	for (int i = 0; i < n; i++)
		heads[i] = (big_endian_word(species[i].species_name) & ~INDEX) | static_cast<uint64_t>(i);
	if (n <= INSERTION_MOST) {
		for (uint64_t *p = heads + 1; p < heads + n; p++) {
			uint64_t head = *p;
			uint64_t *q = p;
			for (; head < q[-1]; q--)
				*q = q[-1];
			*q = head;
		}
	} else {
		std::sort(heads, heads + n);
	}
	for (int i = 1; i < n; i++) {
		if ((heads[i] ^ heads[i - 1]) > INDEX)
			continue;
		int end = i + 1;
		while (end < n && (heads[end] ^ heads[i]) <= INDEX)
			end++;
		sort_tied(species, heads + i - 1, heads + end);
		i = end;
	}
	for (int i = 0; i < n; i++)
		order[i] = static_cast<uint16_t>(heads[i] & INDEX);
}
