// SPDX-License-Identifier: ISC
// Counting a name: the table's kernels for the names it holds or can take,
// the overflow for a name too long for a record or new to a full table, and
// for every name once those come often.
#include "census/counting.h"

#include <cassert>

#include "census/kernels/dispatch.h"

namespace {

// Counts up to COUNTED_TOGETHER names of the reader once the table is
// handed off; returns how many it counted.
size_t count_batch_past_table(Input &in, DataSetCounts &data_set)
{
	Name names[COUNTED_TOGETHER];
	size_t n = kernels().next_names(in.at, names, COUNTED_TOGETHER);
	count_many(*data_set.overflow, names, n);
	return n;
}

// The hand-off's distance: a name new to the full table within this many
// lines of the fast path's last stop hands the table over (the reason
// stands beside count_data_set's test of it).
constexpr size_t HAND_OFF_BELOW = 64;

// Moves the full table's records, each with its tally, to the overflow,
// which holds none of their names, and empties the table: every name is
// counted there for the rest of the data set.
void hand_off_table(DataSetCounts &data_set)
{
	Overflow &overflow = *data_set.overflow;
	grow_overflow(overflow, static_cast<size_t>(data_set.distinct));
	for (int i = 0; i < data_set.distinct; i++) {
		const Species &record = data_set.census->species[i];
		add_counted(overflow, species_name_of(record), record.tally);
	}
	empty_table(data_set.census, &data_set.distinct);
	data_set.handed_off = true;
}

} // namespace

DataSetCounts data_set_counts(Census *census)
{
	return {census, 0, false, make_overflow(census->secret.seed)};
}

void start_data_set(DataSetCounts &data_set)
{
	assert(data_set.census != nullptr && data_set.overflow != nullptr);
	empty_table(data_set.census, &data_set.distinct);
	data_set.handed_off = false;
	empty_overflow(*data_set.overflow);
}

bool count_name(std::string_view name, DataSetCounts &data_set, std::string *movable)
{
	TableKey key;
	bool new_to_full = false;
	if (!data_set.handed_off && key_of(name, data_set.census->secret, &key)) {
		if (kernels().tally_key(key, data_set.census, &data_set.distinct))
			return true;
		new_to_full = true;
	}
	count_in_overflow(*data_set.overflow, name, movable);
	return !new_to_full;
}

// Most lines are taken by the kernel in use: counted in the table by its
// fast path, or split off in batches for the overflow once the table is
// handed off. A line they leave takes the reader's general path, and goes
// to the table or the overflow. Never inlined into the run, whose size
// would then decide how its loop past the table compiles (bench/notes.md).
[[gnu::noinline]] int64_t count_data_set(Input &in, DataSetCounts &data_set)
{
	int64_t total = 0;
	for (;;) {
		size_t n = data_set.handed_off ? count_batch_past_table(in, data_set)
					      : kernels().count_lines(in.at, data_set.census, &data_set.distinct,
								      *data_set.overflow);
		total += static_cast<int64_t>(n);
		if (n > 0 && data_set.handed_off)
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
		// A name new to the full table stops the fast path. When such
		// stops come close together, the table misses most names, and
		// trying it first costs more than the overflow's batches, whose
		// look-ups overlap: the table is handed over (bench/notes.md, "1001
		// names").
		if (!count_name(name, data_set, &in.spill) && n < HAND_OFF_BELOW)
			hand_off_table(data_set);
	}
}
