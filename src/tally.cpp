// SPDX-License-Identifier: ISC
// The way of a name: the table's kernels while the table can take it, the
// overflow for a name too long for a record or new to a full table.
#include "tally.h"

#include "cpu.h"
#include "kernels.h"

namespace {

constexpr size_t PREFETCHED = 64; // names whose look-ups are started together

static_assert(KEY_READ <= INPUT_PAD, "the reader's names can be read as keys");

// Counts up to PREFETCHED names of the reader once the table is full.
// Their slots are most likely in no cache, so the loads of all of them are
// started before any is waited for. Returns how many it counted.
size_t count_batch_past_table(Input &in, Tally &tally)
{
	Name names[PREFETCHED];
	size_t n = kernels().next_names(in.at, names, PREFETCHED);
	Key keys[PREFETCHED];
	const NameKey &seed = tally.census->key;
	kernels().keys_of(names, n, keys, seed);
	uint32_t hashes[PREFETCHED];
	for (size_t j = 0; j < n; j++)
		hashes[j] = names[j].size < LINE_SIZE ? overflow_hash(keys[j]) : overflow_hash({names[j].bytes, names[j].size}, seed);
	count_many(tally.overflow, names, hashes, n);
	return n;
}

} // namespace

void start_data_set(Tally &tally)
{
	empty_table(tally.census, &tally.distinct);
	tally.full = false;
	empty(tally.overflow);
}

void count_name(std::string_view name, Tally &tally, std::string *movable)
{
	Name whole{name.data(), name.size()};
	if (name.size() >= LINE_SIZE) {
		count_in_overflow(tally.overflow, name, overflow_hash(name, tally.census->key), movable);
		return;
	}
	Key key;
	kernels().keys_of(&whole, 1, &key, tally.census->key);
	if (!tally.full) {
		// The table decides until a name finds it full; then its records
		// move to the overflow, and the table's prefix ends.
		if (kernels().tally_key(key, tally.census, &tally.distinct))
			return;
		take_table(tally.overflow, tally.census, tally.distinct);
		empty_table(tally.census, &tally.distinct);
		tally.full = true;
	}
	count_in_overflow(tally.overflow, name, overflow_hash(key), movable);
}

int64_t tally_of(Tally &tally, std::string_view name)
{
	if (name.size() >= LINE_SIZE)
		return overflow_tally(tally.overflow, name, overflow_hash(name, tally.census->key));
	Key key = key_of(name, tally.census->key);
	if (!tally.full)
		if (int i = set_in_use().probes->find_key(key, tally.census, tally.distinct); i >= 0)
			return tally.census->species[i].tally;
	return overflow_tally(tally.overflow, name, overflow_hash(key));
}

// Most lines are split off and counted in the table by the kernel in use,
// in one loop, or past a full table in batches; a line they leave comes
// here whole, and goes to the table or the overflow.
int64_t tally_data_set(Input &in, Tally &tally)
{
	int64_t total = 0;
	for (;;) {
		size_t n = tally.full ? count_batch_past_table(in, tally)
				      : kernels().tally_lines(in.at, tally.census, &tally.distinct);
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
