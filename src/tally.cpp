// SPDX-License-Identifier: ISC
// The way of a name: the table's kernels while the table can take it, the
// overflow for a name too long for a record or new to a full table.
#include "tally.h"

#include <cstring>

#include "kernels.h"

namespace {

constexpr size_t PREFETCHED = 32; // names whose look-ups are started together

static_assert(MAX_SPECIES < INDEX_SIZE / 2, "the index stays at most half full");
static_assert(KEY_READ <= INPUT_PAD, "the reader's names can be read as keys");

// Whether the record holds the key's name: both are zero padded, so their
// first LINE_SIZE bytes decide, compared in two overlapping halves.
bool holds(const Species &record, const Key &key)
{
	const char *name = record.species_name;
	const auto *bytes = reinterpret_cast<const char *>(key.bytes);
	return std::memcmp(name, bytes, 16) == 0 && std::memcmp(name + LINE_SIZE - 16, bytes + LINE_SIZE - 16, 16) == 0;
}

// Where a key's search starts in the index.
size_t index_home(const Key &key)
{
	return static_cast<size_t>(key.hash * 0x9e3779b97f4a7c15u >> 53) & (INDEX_SIZE - 1);
}

// Fills the index from the full table.
void build_index(Tally &tally)
{
	std::memset(tally.index.slot, 0, sizeof tally.index.slot);
	for (int i = 0; i < MAX_SPECIES; i++) {
		std::string_view name = name_of(tally.census->species[i]);
		size_t at = index_home(key_of(name.data(), name.size(), tally.census->seed));
		while (tally.index.slot[at] != 0)
			at = (at + 1) & (INDEX_SIZE - 1);
		tally.index.slot[at] = static_cast<uint16_t>(i + 1);
	}
	tally.full = true;
}

// The index of the full table's record that holds key's name, or -1.
int indexed(const Tally &tally, const Key &key)
{
	const Census *census = tally.census;
	uint16_t want = fingerprint_of(key);
	for (size_t at = index_home(key); tally.index.slot[at] != 0; at = (at + 1) & (INDEX_SIZE - 1)) {
		int i = tally.index.slot[at] - 1;
		if (census->fingerprint[i] == want && holds(census->species[i], key))
			return i;
	}
	return -1;
}

// Counts a name once the table is full: in its record, found through the
// index, or in the overflow.
void count_past_table(std::string_view name, const Key *key, uint32_t hash, Tally &tally, std::string *owner)
{
	if (key != nullptr) {
		if (int i = indexed(tally, *key); i >= 0) {
			tally.census->species[i].tally++;
			return;
		}
	}
	count_in_overflow(tally.overflow, name, hash, owner);
}

// Counts up to PREFETCHED names of the reader once the table is full.
// Their slots, and the entries the slots point to, are most likely in no
// cache, so the loads for all of them are started before any is waited
// for. Returns how many it counted.
size_t count_batch_past_table(Input &in, Tally &tally)
{
	Name names[PREFETCHED];
	size_t n = kernels().next_names(in, names, PREFETCHED);
	Key keys[PREFETCHED];
	uint64_t seed = tally.census->seed;
	kernels().keys_of(names, n, keys, seed);
	uint32_t hashes[PREFETCHED];
	for (size_t j = 0; j < n; j++)
		hashes[j] = names[j].size < LINE_SIZE ? overflow_hash(keys[j]) : overflow_hash({names[j].bytes, names[j].size}, seed);
	prefetch(tally.overflow, hashes, n);
	for (size_t j = 0; j < n; j++)
		count_past_table({names[j].bytes, names[j].size}, names[j].size < LINE_SIZE ? &keys[j] : nullptr, hashes[j], tally,
				 nullptr);
	return n;
}

} // namespace

void start_data_set(Tally &tally)
{
	tally.distinct = 0;
	tally.full = false;
	empty(tally.overflow);
}

void count_name(std::string_view name, Tally &tally, std::string *owner)
{
	if (name.size() >= LINE_SIZE) {
		count_in_overflow(tally.overflow, name, overflow_hash(name, tally.census->seed), owner);
		return;
	}
	Key key = key_of(name.data(), name.size(), tally.census->seed);
	if (!tally.full) {
		// The scan decides until a name finds the table full.
		if (kernels().tally_step(key, tally.census, &tally.distinct))
			return;
		build_index(tally);
	}
	count_past_table(name, &key, overflow_hash(key), tally, owner);
}

int64_t tally_of(Tally &tally, std::string_view name)
{
	if (name.size() < LINE_SIZE) {
		Key key = key_of(name.data(), name.size(), tally.census->seed);
		int i = tally.full ? indexed(tally, key) : kernels().find(key, tally.census, tally.distinct);
		if (i >= 0)
			return tally.census->species[i].tally;
	}
	return overflow_tally(tally.overflow, name, overflow_hash(name, tally.census->seed));
}

// How one name is counted: most lines are split off and counted in the
// table by the kernel in use, in one loop; a line it leaves comes here
// whole, and goes to the table or the overflow.
int64_t tally_data_set(Input &in, Tally &tally)
{
	int64_t total = 0;
	for (;;) {
		size_t n = tally.full ? count_batch_past_table(in, tally)
				      : kernels().tally_lines(in, tally.census, &tally.distinct);
		total += static_cast<int64_t>(n);
		if (n > 0 && tally.full)
			continue;
		// The line after them needs the reader's general path.
		std::string_view name;
		if (!next_name(in, &name) || name.empty())
			return total;
		total++;
		count_name(name, tally, &in.spill);
	}
}
