// SPDX-License-Identifier: ISC
// A row's kept cells trimmed, checked in the table's encoding and written
// as UTF-8 straight into its group's names.
#include "sets/rows.h"

#include <cstdint>
#include <string>

#include "common/system.h"

#include "sets/encoding.h"
#include "sets/messages.h"

namespace {

// Writes a row's cell as UTF-8 at into, which has utf8_room for it, and
// sets *size to the bytes written; false when the table's encoding does not
// allow it, or it holds a NUL, which would end a name: the code pages take
// one as a byte. Inlined, as a row calls it for each cell it keeps.
[[gnu::always_inline]] inline bool cell_utf8(Encoding encoding, std::string_view text, char *into, size_t *size)
{
	if (code_page(encoding) && text.find('\0') != std::string_view::npos)
		return false;
	return write_utf8(encoding, text, into, size);
}

// Where a row's cell is, for a message: the line it begins on, and in a
// table its column.
std::string place_of(const Rows &rows, const Table &table, size_t cell)
{
	std::string at = location_of(table, rows.cells.cells[rows.columns.source[cell]].line);
	return rows.o.list ? at : at + ", column " + quoted(rows.columns.names[cell]);
}

// Fails on a cell its encoding does not allow, naming where it is. Cold,
// as are the other failures and the rarer paths below, so that the row's
// own path keeps its registers.
[[gnu::cold]] int fail_encoding(const Rows &rows, const Table &table, size_t cell, std::string_view text)
{
	std::string at = place_of(rows, table, cell);
	if (text.find('\0') != std::string_view::npos)
		return fail(rows.err, "%s: a NUL byte, which would end the name there", at.c_str());
	return fail(rows.err, "%s: bytes that are not UTF-8; %s", at.c_str(), encoding_hint(text, unread(table)));
}

// What a count cell holds.
enum class Count { whole, not_whole, too_large };

// The count of a row: a whole number of 0 or more in decimal digits, a
// point and zeros after them allowed, as pandas writes an integer column
// that held a missing value (2.0); too_large past what census counts.
Count parse_count(std::string_view text, uint64_t *count)
{
	size_t digits = 0;
	while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
		digits++;
	if (digits == 0)
		return Count::not_whole;
	if (digits < text.size()) {
		if (text[digits] != '.' || text.find_first_not_of('0', digits + 1) != std::string_view::npos)
			return Count::not_whole;
	}
	uint64_t n = 0;
	for (char c : text.substr(0, digits)) {
		auto digit = static_cast<uint64_t>(c - '0');
		if (n > (static_cast<uint64_t>(INT64_MAX) - digit) / 10)
			return Count::too_large;
		n = n * 10 + digit;
	}
	*count = n;
	return Count::whole;
}

// Whether a trimmed cell is one of the texts --missing names, compared
// in UTF-8, as the options are.
[[gnu::noinline]] bool is_missing(Rows &rows, std::string_view text)
{
	if (code_page(rows.o.encoding)) {
		rows.missing_room.resize(utf8_room(rows.o.encoding, text.size()));
		text = std::string_view(rows.missing_room.data(), to_utf8(rows.o.encoding, text, rows.missing_room.data()));
	}
	for (const std::string &missing : rows.o.missing)
		if (text == missing)
			return true;
	return false;
}

// Whether a trimmed cell has a value: it is neither empty (as a field the
// row lacks is) nor missing.
bool has_value(Rows &rows, std::string_view text)
{
	return !text.empty() && (rows.o.missing.empty() || !is_missing(rows, text));
}

// The first of the group cells, then the name's, that has no value, or
// SIZE_MAX: the cell a row is skipped for.
size_t first_without_value(Rows &rows)
{
	size_t kept = rows.columns.names.size();
	for (size_t cell = FIRST_GROUP_CELL; cell < kept; cell++)
		if (!has_value(rows, rows.texts[cell]))
			return cell;
	return has_value(rows, rows.texts[NAME_CELL]) ? SIZE_MAX : NAME_CELL;
}

// The count of the row at hand into *count; a failure's status, or 0.
[[gnu::noinline]] int read_count(Rows &rows, const Table &table, uint64_t *count)
{
	std::string_view text = rows.texts[COUNT_CELL];
	if (!has_value(rows, text)) {
		if (rows.o.empty_count) {
			rows.empty_counts++;
			*count = *rows.o.empty_count;
			return 0;
		}
		if (text.empty())
			return fail(rows.err, "%s: the count is empty; --empty-count=N reads an empty count as N, "
				"0 to skip its row", place_of(rows, table, COUNT_CELL).c_str());
		return fail(rows.err, "%s: the count %s is missing; --empty-count=N reads a missing count as N, "
			"0 to skip its row", place_of(rows, table, COUNT_CELL).c_str(), quoted(text).c_str());
	}
	switch (parse_count(text, count)) {
	case Count::whole:
		return 0;
	case Count::too_large:
		return fail(rows.err, "%s: the count %s is too large: census counts up to %lld names in a data set",
			place_of(rows, table, COUNT_CELL).c_str(), quoted(text).c_str(), static_cast<long long>(INT64_MAX));
	case Count::not_whole:
		break;
	}
	return fail(rows.err, "%s: the count %s is not a whole number of 0 or more", place_of(rows, table, COUNT_CELL).c_str(),
		quoted(text).c_str());
}

// Fails on a count that takes group g's total past what census counts.
[[gnu::cold]] int fail_total(const Rows &rows, const Table &table, uint32_t g)
{
	// Without group columns the one set has no name to give.
	std::string group = rows.groups.list[g].key;
	for (char &ch : group)
		ch = ch == '\n' ? ' ' : ch;
	if (!group.empty())
		group = " of the group " + quoted(group.substr(0, group.size() - 1));
	return fail(rows.err, "%s: the counts%s add up to more than %lld, the most census counts",
		location_of(table).c_str(), group.c_str(), static_cast<long long>(INT64_MAX));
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
	// A row whose group or name has no value is skipped, and one too short
	// to reach its count; an empty count is as --empty-count says. Without
	// --missing, no value is an empty cell.
	if (!o.missing.empty()) {
		if (size_t cell = first_without_value(rows); cell != SIZE_MAX) {
			rows.skipped[cell]++;
			return 0;
		}
	} else {
		for (size_t cell = FIRST_GROUP_CELL; cell < kept; cell++)
			if (text[cell].empty()) {
				rows.skipped[cell]++;
				return 0;
			}
		if (text[NAME_CELL].empty()) {
			rows.skipped[NAME_CELL]++;
			return 0;
		}
	}
	uint64_t count = 1;
	if (!o.weight.empty()) {
		if (rows.cells.cells[c.source[COUNT_CELL]].bytes == nullptr) { // past the row's end
			rows.skipped[COUNT_CELL]++;
			return 0;
		}
		if (int status = read_count(rows, table, &count); status != 0)
			return status;
	}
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
	if (!commit_name(rows.groups, g, size, count))
		return fail_total(rows, table, g);
	return 0;
}

void add_blank_line(Rows &rows)
{
	rows.skipped[NAME_CELL] += rows.o.list;
}

void print_summary(const Rows &rows)
{
	FILE *err = rows.err;
	if (rows.trims.folded > 0)
		std::fprintf(err, "census-sets: folded the line breaks in %s to spaces\n",
			plural(rows.trims.folded, "cell", "cells").c_str());
	if (rows.trims.trimmed > 0)
		std::fprintf(err, "census-sets: trimmed the blanks around %s\n",
			plural(rows.trims.trimmed, "cell", "cells").c_str());
	if (rows.o.list) {
		if (rows.skipped[NAME_CELL] > 0)
			std::fprintf(err, "census-sets: skipped %s\n", rows.o.missing.empty()
				? plural(rows.skipped[NAME_CELL], "empty line", "empty lines").c_str()
				: plural(rows.skipped[NAME_CELL], "line with no name", "lines with no name").c_str());
		return;
	}
	const std::vector<std::string> &names = rows.columns.names;
	for (size_t cell = FIRST_GROUP_CELL; cell < names.size(); cell++)
		if (rows.skipped[cell] > 0)
			std::fprintf(err, "census-sets: skipped %s with no %s\n",
				plural(rows.skipped[cell], "row", "rows").c_str(), names[cell].c_str());
	for (size_t cell : {NAME_CELL, COUNT_CELL})
		if (rows.skipped[cell] > 0)
			std::fprintf(err, "census-sets: skipped %s with no %s\n",
				plural(rows.skipped[cell], "row", "rows").c_str(), names[cell].c_str());
	if (rows.empty_counts > 0)
		std::fprintf(err, "census-sets: %s no count, read as %llu\n",
			plural(rows.empty_counts, "row had", "rows had").c_str(),
			static_cast<unsigned long long>(*rows.o.empty_count));
}
