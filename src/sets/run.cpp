// SPDX-License-Identifier: ISC
// census-sets: a table's rows made census's data sets, a group a set. The
// whole table is read before a byte is written, so that a failure in its
// last row leaves no half of census's input behind.
#include "sets/run.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "common/output.h"
#include "sets/columns.h"
#include "sets/groups.h"
#include "sets/messages.h"
#include "sets/rows.h"
#include "sets/table.h"

namespace {

// The run's state, all of it owned here for one table.
struct Run {
	const Options &o;
	FILE *err;
	Table table;
	Columns columns{};
	Rows rows{o, columns, err};
};

// Reads the whole table into run.rows; a failure's status, or 0.
int read_table(Run &run)
{
	if (!open_table(run.table, run.o.encoding == Encoding::utf16))
		return fail(run.err, "%s", input_failure(run.table).c_str());
	if (int status = choose_columns(run.o, run.table, run.columns, run.err); status != 0)
		return status;
	prepare_rows(run.rows);
	for (;;) {
		switch (next_row(run.table, run.columns.shape, run.rows.cells)) {
		case Row::row:
			if (int status = add_row(run.rows, run.table); status != 0)
				return status;
			break;
		case Row::blank:
			add_blank_line(run.rows);
			break;
		case Row::end:
			return 0;
		case Row::read_error:
			return fail(run.err, "%s", input_failure(run.table).c_str());
		case Row::unterminated:
			return fail(run.err, "%s: a quote opened in this row is never closed, so the rest of the input "
				"would be one cell; if the file's quotes are plain bytes, as in tab-separated dumps, read it with -r",
				location_of(run.table).c_str());
		}
	}
}

// Writes the groups and the data sets; a failure's status, or 0.
int write_groups_and_sets(Run &run, int out, int groups_out)
{
	static char block[OUTPUT_SIZE];
	Groups &groups = run.rows.groups;
	if (groups_out != -1) {
		Output group_keys{groups_out, block, sizeof block};
		write_group_keys(groups, group_keys);
		if (!flush(group_keys))
			return fail(run.err, "%s: %s", run.o.groups_file.c_str(), std::strerror(group_keys.error));
	}
	Output sets{out, block, sizeof block};
	write_sets(groups, sets);
	if (!flush(sets))
		return sets.error == EPIPE ? 1 : fail(run.err, "write error: %s", std::strerror(sets.error));
	return 0;
}

} // namespace

int sets_run(const Options &o, int in, int out, int groups_out, FILE *err, size_t read_size)
{
	Run run{o, err, Table{in, read_size}};
	int status;
	try {
		status = read_table(run);
		if (status == 0) {
			print_summary(run.rows);
			status = write_groups_and_sets(run, out, groups_out);
		}
	} catch (const std::bad_alloc &) {
		status = fail(err, "out of memory");
	}
	close_table(run.table);
	free_groups(run.rows.groups);
	return status;
}
