// SPDX-License-Identifier: ISC
// The way of a name: the table's kernels while the table can take it, the
// overflow for a name too long for a record or new to a full table.
#include "tally.h"

#include "cpu.h"
#include "kernels.h"

namespace {

static_assert(KEY_READ <= INPUT_PAD, "the reader's names can be read as keys");

// Counts up to COUNTED_TOGETHER names of the reader once the table is
// full; returns how many it counted.
size_t count_batch_past_table(Input &in, Tally &tally)
{
	Name names[COUNTED_TOGETHER];
	size_t n = kernels().next_names(in.at, names, COUNTED_TOGETHER);
	Key keys[COUNTED_TOGETHER];
	kernels().keys_of(names, n, keys, tally.census->key);
	count_many(tally.overflow, names, keys, tally.census->key.seed, n);
	return n;
}

// Moves the full table's records to the overflow, which places them by
// the hashes of their keys, and empties it.
void give_table_to_overflow(Tally &tally)
{
	uint32_t hashes[MAX_SPECIES];
	for (int i = 0; i < tally.distinct; i++) {
		Key key;
		key_of(name_of(tally.census->species[i]), tally.census->key, &key);
		hashes[i] = overflow_hash(key);
	}
	take_table(tally.overflow, tally.census, tally.distinct, hashes);
	empty_table(tally.census, &tally.distinct);
	tally.full = true;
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
	Key key;
	bool fits = key_of(name, tally.census->key, &key);
	// The table decides until a name finds it full; then its records move
	// to the overflow, and the table's prefix ends.
	if (fits && !tally.full) {
		if (kernels().tally_key(key, tally.census, &tally.distinct))
			return;
		give_table_to_overflow(tally);
	}
	count_in_overflow(tally.overflow, name, fits ? &key : nullptr, tally.census->key.seed, movable);
}

// Most lines are taken by the kernel in use: counted in the table by its
// fast path, or split off in batches for the overflow past a full table. A
// line they leave takes the reader's general path, and goes to the table
// or the overflow.
int64_t tally_data_set(Input &in, Tally &tally)
{
	int64_t total = 0;
	for (;;) {
		size_t n = tally.full ? count_batch_past_table(in, tally)
				      : kernels().tally_lines(in.at, tally.census, &tally.distinct, tally.overflow);
		total += static_cast<int64_t>(n);
		if (n > 0 && tally.full)
			continue;
		// An empty line in the block ends the data set, as most do.
		if (in.at.pos < in.at.len && in.at.block[in.at.pos] == '\n') {
			pass(in.at, in.at.pos + 1);
			return total;
		}
		// The line after them needs the reader's general path.
		std::string_view name;
		if (!next_name(in, &name) || name.empty())
			return total;
		total++;
		count_name(name, tally, &in.spill);
	}
}
