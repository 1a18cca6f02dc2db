// SPDX-License-Identifier: ISC
// The column choice: the header row read as the rows are, its names
// trimmed and made UTF-8 so that -n and -g match what a spreadsheet shows.
#include "sets/columns.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "sets/delimiter.h"
#include "sets/encoding.h"
#include "sets/messages.h"
#include "sets/trim.h"

namespace {

// The header's names, trimmed and in UTF-8 as the options are; a
// failure's status, or 0.
int read_header(const Options &o, Table &table, std::vector<std::string> *names, FILE *err)
{
	RowShape all;
	all.all = true;
	RowCells header;
	Row got;
	while ((got = next_row(table, all, header)) == Row::blank) {
	}
	if (got == Row::end)
		return fail(err, "the table is empty: no header row names its columns");
	if (got == Row::read_error)
		return fail(err, "%s", input_failure(o, table).c_str());
	if (got == Row::unterminated)
		return fail(err, "%s: a quote in the header is never closed", location_of(table).c_str());
	// The header's trims are not the rows', which the message counts.
	TrimStats header_trims;
	std::string scratch;
	for (size_t k = 0; k < header.fields; k++) {
		std::string_view text = trim_cell(header.cells[k], scratch, header_trims);
		std::string name(utf8_room(o.encoding, text.size()), '\0');
		size_t size;
		if (!write_utf8(o.encoding, text, name.data(), &size))
			return fail(err, "%s, the header's column %zu: bytes that are not UTF-8; %s",
				location_of(table, header.cells[k].line).c_str(), k + 1, encoding_hint(text, unread(table)));
		name.resize(size);
		names->push_back(std::move(name));
	}
	return 0;
}

// What a message about a missing column adds when the header's names are
// quoted in a tab table, whose quotes were read as bytes.
const char *quoted_names_hint(const Table &table, const std::vector<std::string> &header)
{
	if (table.quotes || table.delimiter != '\t')
		return "";
	for (const std::string &name : header)
		if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
			return "; a tab table's quotes are bytes, and -q reads them as quotes";
	return "";
}

// Finds each kept cell's column by its name, refusing a name the header
// gives twice, as either could be meant; a failure's status, or 0.
int find_columns(Columns &c, const Table &table, const std::vector<std::string> &header, FILE *err)
{
	for (size_t cell = 0; cell < c.names.size(); cell++) {
		const std::string &wanted = c.names[cell];
		if (cell == COUNT_CELL && wanted.empty())
			continue;
		size_t found = SIZE_MAX;
		for (size_t k = 0; k < header.size(); k++) {
			if (header[k] != wanted)
				continue;
			if (found != SIZE_MAX)
				return fail(err, "the header names two columns %s, columns %zu and %zu: which one?",
					quoted(wanted).c_str(), found + 1, k + 1);
			found = k;
		}
		if (found == SIZE_MAX) {
			std::string there;
			for (const std::string &name : header)
				there += (there.empty() ? "" : ", ") + quoted(name);
			return fail(err, "no column %s; the header's columns are %s%s", quoted(wanted).c_str(), there.c_str(),
				quoted_names_hint(table, header));
		}
		if (found >= c.shape.cell_of.size())
			c.shape.cell_of.resize(found + 1, -1);
		if (c.shape.cell_of[found] == -1)
			c.shape.cell_of[found] = static_cast<int>(cell);
		c.source[cell] = static_cast<size_t>(c.shape.cell_of[found]);
	}
	return 0;
}

} // namespace

int choose_columns(const Options &o, Table &table, Columns &c, FILE *err)
{
	c.names = {o.name, o.weight};
	c.names.insert(c.names.end(), o.groups.begin(), o.groups.end());
	for (size_t cell = 0; cell < c.names.size(); cell++)
		c.source.push_back(cell);
	if (o.list) {
		table.delimiter = '\0';
		table.quotes = false;
		c.shape.cell_of = {static_cast<int>(NAME_CELL)};
		return 0;
	}
	table.quotes = !o.raw;
	char given = excel_separator(table); // -d wins over it
	table.delimiter = o.delimiter != '\0' ? o.delimiter : given != '\0' ? given : find_delimiter(table);
	if (table.delimiter == '\t' && !o.quoted)
		table.quotes = false;
	std::vector<std::string> header;
	if (int status = read_header(o, table, &header, err); status != 0)
		return status;
	c.header_fields = header.size();
	return find_columns(c, table, header, err);
}
