// SPDX-License-Identifier: ISC
// Counting a name: the table's kernels for the names it holds or can take,
// the overflow for a name too long for a record or new to a full table.
#include "tally.h"

#include "kernels.h"

namespace {

static_assert(KEY_READ <= INPUT_PAD, "the reader's names can be read as keys");

// Counts up to COUNTED_TOGETHER names of the reader, the table's in the
// table and the rest in the overflow, whose look-ups start together;
// returns how many it counted, and in *past_table how many the overflow
// took.
size_t count_batch(Input &in, Tally &tally, size_t *past_table)
{
	Name names[COUNTED_TOGETHER];
	size_t n = kernels().next_names(in.at, names, COUNTED_TOGETHER);
	*past_table = kernels().count_in_table(names, n, tally.census, &tally.distinct);
	count_many(tally.overflow, names, *past_table);
	return n;
}

// Past a full table the fast path stops at every name new to it, and
// batches pay off once one of these comes in fewer lines than this.
constexpr size_t BATCHES_BELOW = 64;

} // namespace

void start_data_set(Tally &tally)
{
	empty_table(tally.census, &tally.distinct);
	empty(tally.overflow);
	tally.overflow.seed = tally.census->key.seed; // the names' hash there is keyed as the table's
}

bool count_name(std::string_view name, Tally &tally, std::string *movable)
{
	Key key;
	bool fits = key_of(name, tally.census->key, &key);
	if (fits && kernels().tally_key(key, tally.census, &tally.distinct))
		return true;
	count_in_overflow(tally.overflow, name, movable);
	return !fits;
}

// Most lines are split off and counted by the kernel in use in one loop,
// the fast path; past a full table whose names are mostly new to it, in
// batches. A line they leave comes here whole, and goes to the table or
// the overflow.
int64_t tally_data_set(Input &in, Tally &tally)
{
	int64_t total = 0;
	bool batches = false; // the table is full, and most names are new to it
	for (;;) {
		size_t n;
		if (batches) {
			size_t past_table;
			n = count_batch(in, tally, &past_table);
			total += static_cast<int64_t>(n);
			if (n > 0) {
				// Back to the fast path once the table's names are most.
				batches = past_table * 4 >= n;
				continue;
			}
		} else {
			n = kernels().tally_lines(in.at, tally.census, &tally.distinct, tally.overflow);
			total += static_cast<int64_t>(n);
		}
		// An empty line in the block ends the data set, as most do.
		if (in.at.pos < in.at.len && in.at.block[in.at.pos] == '\n') {
			restart_at(in.at, in.at.pos + 1);
			return total;
		}
		// The line after them needs the reader's general path.
		std::string_view name;
		if (!next_name(in, &name) || name.empty())
			return total;
		total++;
		if (!count_name(name, tally, &in.spill) && !batches)
			batches = n < BATCHES_BELOW;
	}
}
