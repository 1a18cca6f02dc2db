// SPDX-License-Identifier: ISC
// A row's kept cells trimmed, checked in the table's encoding and written
// as UTF-8 straight into its group's names.
#include "sets/rows.h"

#include <string>

#include "common/system.h"

#include "sets/encoding.h"
#include "sets/messages.h"

namespace {

// Writes a row's cell as UTF-8 at into, which has utf8_room for it, and
// sets *size to the bytes written; false when the table's encoding does not
// allow it, or it holds a NUL, which would end a name: the code pages take
// one as a byte.
bool cell_utf8(Encoding encoding, std::string_view text, char *into, size_t *size)
{
	if (code_page(encoding) && text.find('\0') != std::string_view::npos)
		return false;
	return write_utf8(encoding, text, into, size);
}

// Where a row's cell is, for a message: a plain list has no columns, and
// its rows are its lines.
std::string place_of(const Rows &rows, const Table &table, size_t cell)
{
	return rows.o.list ? "line " + std::to_string(table.row)
	                   : location_of(table) + ", column " + quoted(rows.columns.names[cell]);
}

// Fails on a cell its encoding does not allow, naming where it is.
int fail_encoding(const Rows &rows, const Table &table, size_t cell, std::string_view text)
{
	std::string at = place_of(rows, table, cell);
	if (text.find('\0') != std::string_view::npos)
		return fail(rows.err, "%s: a NUL byte, which would end the name there", at.c_str());
	return fail(rows.err, "%s: bytes that are not UTF-8; %s", at.c_str(), encoding_hint(text, unread(table)));
}

// The count of a row: a whole number of 0 or more; false when it is not one.
bool parse_count(std::string_view text, uint64_t *count)
{
	if (text.empty())
		return false;
	uint64_t n = 0;
	for (char c : text) {
		if (c < '0' || c > '9')
			return false;
		auto digit = static_cast<uint64_t>(c - '0');
		if (n > (UINT64_MAX - digit) / 10)
			return false;
		n = n * 10 + digit;
	}
	*count = n;
	return true;
}

} // namespace

void prepare_rows(Rows &rows)
{
	size_t kept = rows.columns.names.size();
	// A scratch for each kept cell whose quotes are undone.
	rows.cells.cells.resize(kept);
	rows.cells.scratch.resize(kept);
	rows.skipped.assign(kept, 0);
	rows.trimmed.resize(kept);
	rows.texts.resize(kept);
	if (rows.o.groups.empty())
		group_of(rows.groups, "");
	rows.groups.weighted = !rows.o.weight.empty();
}

int add_row(Rows &rows, const Table &table)
{
	const Options &o = rows.o;
	const Columns &c = rows.columns;
	size_t kept = c.names.size();
	std::string_view *text = rows.texts.data();
	for (size_t cell = 0; cell < kept; cell++) {
		if (cell == COUNT_CELL && o.weight.empty())
			continue;
		text[cell] = trim_cell(rows.cells.cells[c.source[cell]], rows.trimmed[cell], rows.trims);
	}
	for (size_t cell = FIRST_GROUP_CELL; cell < kept; cell++)
		if (text[cell].empty()) {
			rows.skipped[cell]++;
			return 0;
		}
	if (text[NAME_CELL].empty()) {
		rows.skipped[NAME_CELL]++;
		return 0;
	}
	uint64_t count = 1;
	if (!o.weight.empty() && !parse_count(text[COUNT_CELL], &count))
		return fail(rows.err, "%s, column %s: the count %s is not a whole number of 0 or more",
			location_of(table).c_str(), quoted(c.names[COUNT_CELL]).c_str(), quoted(text[COUNT_CELL]).c_str());
	// The key is made in room that only grows, as a string resized for
	// each cell would zero its bytes first.
	size_t key_size = 0, used = 0, size;
	for (size_t cell = FIRST_GROUP_CELL; cell < kept; cell++)
		key_size += utf8_room(o.encoding, text[cell].size()) + 1;
	if (rows.key_room.size() < key_size)
		rows.key_room.resize(key_size);
	for (size_t cell = FIRST_GROUP_CELL; cell < kept; cell++) {
		if (!cell_utf8(o.encoding, text[cell], rows.key_room.data() + used, &size))
			return fail_encoding(rows, table, cell, text[cell]);
		used += size;
		rows.key_room[used++] = '\n';
	}
	uint32_t g = group_of(rows.groups, std::string_view(rows.key_room.data(), used));
	std::string_view name = text[NAME_CELL];
	char *room = reserve_name(rows.groups, g, utf8_room(o.encoding, name.size()));
	if (!cell_utf8(o.encoding, name, room, &size))
		return fail_encoding(rows, table, NAME_CELL, name);
	// census on Windows would end its input there, with the names after it unread.
	if (CTRL_Z_ENDS_TEXT && name.find('\x1a') != std::string_view::npos)
		return fail(rows.err, "%s: a Ctrl+Z byte (0x1A), which would end census's input there, as Windows "
			"reads it", place_of(rows, table, NAME_CELL).c_str());
	if (!commit_name(rows.groups, g, size, count)) {
		// Without group columns the one set has no name to give.
		std::string group = rows.groups.list[g].key;
		for (char &ch : group)
			ch = ch == '\n' ? ' ' : ch;
		if (!group.empty())
			group = " of the group " + quoted(group.substr(0, group.size() - 1));
		return fail(rows.err, "%s: the counts%s add up to more than census counts, %lld", location_of(table).c_str(),
			group.c_str(), static_cast<long long>(INT64_MAX));
	}
	return 0;
}

void add_blank_line(Rows &rows)
{
	rows.skipped[NAME_CELL] += rows.o.list;
}

void print_summary(const Rows &rows)
{
	auto plural = [](uint64_t n, const char *one, const char *many) {
		return std::to_string(n) + " " + (n == 1 ? one : many);
	};
	FILE *err = rows.err;
	if (rows.trims.folded > 0)
		std::fprintf(err, "census-sets: %s a line break, folded to a space\n",
			plural(rows.trims.folded, "cell held", "cells held").c_str());
	if (rows.trims.trimmed > 0)
		std::fprintf(err, "census-sets: %s blanks around it, trimmed\n",
			plural(rows.trims.trimmed, "cell had", "cells had").c_str());
	if (rows.o.list) {
		if (rows.skipped[NAME_CELL] > 0)
			std::fprintf(err, "census-sets: skipped %s\n",
				plural(rows.skipped[NAME_CELL], "empty line", "empty lines").c_str());
		return;
	}
	const std::vector<std::string> &names = rows.columns.names;
	for (size_t cell = FIRST_GROUP_CELL; cell < names.size(); cell++)
		if (rows.skipped[cell] > 0)
			std::fprintf(err, "census-sets: skipped %s with no %s\n",
				plural(rows.skipped[cell], "row", "rows").c_str(), names[cell].c_str());
	if (rows.skipped[NAME_CELL] > 0)
		std::fprintf(err, "census-sets: skipped %s with no %s\n",
			plural(rows.skipped[NAME_CELL], "row", "rows").c_str(), names[NAME_CELL].c_str());
}
