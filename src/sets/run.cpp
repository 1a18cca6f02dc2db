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
#include "sets/fields.h"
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
	FieldCounts fields{};
	RowCells first{}; // the first row, read whole, as its fields decide the shape
};

// The message for a quote never closed, with the remedy for its table.
int fail_unterminated(const Run &run)
{
	const char *remedy = run.table.delimiter == '\t' ? "read it without -q" : "read it with -r";
	return fail(run.err, "%s: a quote opened here is never closed, so the rest of the input would be one cell; "
		"if the file's quotes are plain bytes, %s", location_of(run.table).c_str(), remedy);
}

// Reads the first row whole and decides from its fields whether the rows
// carry row names, moving the shape a field on when they do; then puts
// the row's kept fields where add_row finds them.
Row first_row(Run &run)
{
	RowShape all;
	all.all = true;
	Row got = next_row(run.table, all, run.first);
	if (got != Row::row)
		return got;
	if (decide_row_names(run.fields, run.table, run.first.fields)) {
		std::vector<int> &cell_of = run.columns.shape.cell_of;
		cell_of.insert(cell_of.begin(), -1);
	}
	keep_fields(run.first, run.columns.shape, run.rows.cells);
	return got;
}

// Reads the whole table into run.rows; a failure's status, or 0.
int read_table(Run &run)
{
	if (!open_table(run.table, run.o.encoding == Encoding::utf16))
		return fail(run.err, "%s", input_failure(run.o, run.table).c_str());
	if (int status = choose_columns(run.o, run.table, run.columns, run.err); status != 0)
		return status;
	prepare_rows(run.rows);
	// A plain list's row is one field, as its header would have.
	run.fields.header = run.fields.want = run.o.list ? 1 : run.columns.header_fields;
	run.fields.tab_bytes = run.table.delimiter == '\t' && !run.table.quotes;
	// A table's first row decides how the rows' fields are read; a plain
	// list has no header to count them against.
	Row got;
	if (run.o.list)
		got = next_row(run.table, run.columns.shape, run.rows.cells);
	else
		while ((got = first_row(run)) == Row::blank) {
		}
	for (;; got = next_row(run.table, run.columns.shape, run.rows.cells)) {
		switch (got) {
		case Row::row:
			if (int status = check_fields(run.fields, run.o, run.table, run.rows.cells.fields, run.err); status != 0)
				return status;
			if (int status = add_row(run.rows, run.table); status != 0)
				return status;
			break;
		case Row::blank:
			add_blank_line(run.rows);
			break;
		case Row::end:
			return 0;
		case Row::read_error:
			return fail(run.err, "%s", input_failure(run.o, run.table).c_str());
		case Row::unterminated:
			return fail_unterminated(run);
		}
	}
}

// Writes the groups, puts their file in place, then writes the data
// sets; a failure's status, or 0.
int write_groups_and_sets(Run &run, int out, Replacement *groups_file)
{
	static char block[OUTPUT_SIZE];
	Groups &groups = run.rows.groups;
	if (groups_file != nullptr) {
		const char *path = run.o.groups_file.c_str();
		if (int error = open_replacement(*groups_file); error != 0)
			return fail(run.err, "%s: %s", path, std::strerror(error));
		Output group_keys{groups_file->fd, block, sizeof block};
		write_group_keys(groups, group_keys);
		if (!flush(group_keys)) {
			abandon_replacement(*groups_file);
			return fail(run.err, "%s: %s", path, std::strerror(group_keys.error));
		}
		if (int error = commit_replacement(*groups_file); error != 0)
			return fail(run.err, "%s: %s", path, std::strerror(error));
	}
	Output sets{out, block, sizeof block};
	write_sets(groups, sets);
	if (!flush(sets))
		return sets.error == EPIPE ? 1 : fail(run.err, "write error: %s", std::strerror(sets.error));
	return 0;
}

} // namespace

int sets_run(const Options &o, int in, int out, Replacement *groups, FILE *err, size_t read_size)
{
	Run run{o, err, Table{in, read_size}};
	int status;
	try {
		status = read_table(run);
		if (status == 0) {
			print_field_summary(run.fields, run.err);
			print_summary(run.rows);
			status = write_groups_and_sets(run, out, groups);
		}
	} catch (const std::bad_alloc &) {
		status = fail(err, "out of memory");
	}
	if (groups != nullptr)
		abandon_replacement(*groups); // after a failure; once committed there is nothing left
	close_table(run.table);
	free_groups(run.rows.groups);
	return status;
}
