// SPDX-License-Identifier: ISC
// Field counts checked a row at a time, with nothing held back: the
// first row decides whether the rows carry row names, and any row that
// disagrees with it, or is longer than the header, refuses the table.
#include "sets/fields.h"

#include <cassert>

#include "sets/messages.h"

namespace {

// What a message about field counts adds in a tab table read without
// quotes, where a quoted cell that holds a tab or a line break splits.
const char *tab_remedy(const FieldCounts &c)
{
	return c.tab_bytes ? "; if the table's cells are quoted, as Excel's tab export writes them, -q reads the quotes" : "";
}

} // namespace

bool decide_row_names(FieldCounts &c, const Table &table, size_t fields)
{
	c.decided = true;
	c.first_line = table.row_line;
	c.first_fields = fields;
	c.row_names = fields == c.header + 1;
	c.want = c.header + (c.row_names ? 1 : 0);
	return c.row_names;
}

int check_other_fields(FieldCounts &c, const Options &o, const Table &table, size_t fields, FILE *err)
{
	assert(c.decided && fields > 0 && c.want == c.header + (c.row_names ? 1 : 0));
	size_t want = c.want;
	bool shorter = fields < want;
	if (o.ragged || (shorter && !c.row_names)) {
		uint64_t &rows = shorter ? c.short_rows : c.long_rows;
		if (rows++ == 0)
			(shorter ? c.short_line : c.long_line) = table.row_line;
		return 0;
	}
	if (c.row_names)
		return fail(err, "line %llu has %zu fields, but line %llu has %zu, one more than the header, as R writes row "
			"names: quote the cells that hold the delimiter, or read each row as line %llu with --ragged%s",
			static_cast<unsigned long long>(table.row_line), fields, static_cast<unsigned long long>(c.first_line),
			c.first_fields, static_cast<unsigned long long>(c.first_line), tab_remedy(c));
	return fail(err, "line %llu has %zu fields, and the header %zu: quote the cells that hold the delimiter, or "
		"leave out the fields past the header's with --ragged%s",
		static_cast<unsigned long long>(table.row_line), fields, c.header, tab_remedy(c));
}

void print_field_summary(const FieldCounts &c, FILE *err)
{
	if (c.row_names)
		std::fprintf(err, "census-sets: line %llu has one field more than the header, as R writes row names: "
			"the first field of each row is read as its row name, and left out\n",
			static_cast<unsigned long long>(c.first_line));
	const char *than = c.row_names ? "that row" : "the header";
	if (c.short_rows > 0)
		std::fprintf(err, "census-sets: %s fewer fields than %s, the first on line %llu%s\n",
			plural(c.short_rows, "row has", "rows have").c_str(), than,
			static_cast<unsigned long long>(c.short_line), tab_remedy(c));
	if (c.long_rows > 0)
		std::fprintf(err, "census-sets: %s more fields than %s, the first on line %llu: the fields past %s "
			"were left out%s\n", plural(c.long_rows, "row has", "rows have").c_str(), than,
			static_cast<unsigned long long>(c.long_line), c.row_names ? "its" : "the header's", tab_remedy(c));
}
