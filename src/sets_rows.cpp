// SPDX-License-Identifier: ISC
// A row's kept cells trimmed, checked in the table's encoding and written
// as UTF-8 straight into its group's names.
#include "sets_rows.h"

#include <cstring>

#include "sets_encoding.h"
#include "sets_messages.h"

namespace {

// Appends text, in the table's encoding, to into as UTF-8; false when text
// is not what that encoding allows.
bool append_utf8(Encoding encoding, std::string_view text, std::string &into)
{
	if (encoding == Encoding::utf8) {
		if (utf8_fault(text) != text.size())
			return false;
		into.append(text);
		return true;
	}
	if (text.find('\0') != std::string_view::npos)
		return false;
	size_t at = into.size();
	into.resize(at + text.size() * UTF8_GROWTH);
	into.resize(at + to_utf8(encoding, text, into.data() + at));
	return true;
}

// Fails on a cell its encoding does not allow, naming where it is.
int bad_bytes(const Rows &rows, const Table &table, size_t slot, std::string_view text)
{
	// A plain list has no columns, and its rows are its lines.
	std::string at = rows.o.list ? "line " + std::to_string(table.row)
	                             : where(table) + ", column " + quoted(rows.columns.column[slot]);
	if (text.find('\0') != std::string_view::npos)
		return fail(rows.err, "%s: a NUL byte, which would end the name there", at.c_str());
	return fail(rows.err, "%s: bytes that are not UTF-8; %s", at.c_str(), OTHER_ENCODINGS);
}

// The count of a row: a whole number of 0 or more; false when it is not one.
bool count_of(std::string_view text, uint64_t *count)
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

void start_rows(Rows &rows)
{
	size_t slots = rows.columns.column.size();
	// A scratch for each slot's unquoted cell.
	rows.cells.cells.resize(slots);
	rows.cells.scratch.resize(slots);
	rows.skipped.assign(slots, 0);
	rows.trimmed.resize(slots);
	rows.texts.resize(slots);
	if (rows.o.groups.empty())
		group_of(rows.groups, "");
	rows.groups.weighted = !rows.o.weight.empty();
}

int take_row(Rows &rows, const Table &table)
{
	const Options &o = rows.o;
	const Columns &c = rows.columns;
	size_t slots = c.column.size();
	std::string_view *text = rows.texts.data();
	for (size_t slot = 0; slot < slots; slot++) {
		if (slot == COUNT_SLOT && o.weight.empty())
			continue;
		text[slot] = trim_cell(rows.cells.cells[c.source[slot]], rows.trimmed[slot], rows.trims);
	}
	for (size_t slot = FIRST_GROUP_SLOT; slot < slots; slot++)
		if (text[slot].empty()) {
			rows.skipped[slot]++;
			return 0;
		}
	if (text[NAME_SLOT].empty()) {
		rows.skipped[NAME_SLOT]++;
		return 0;
	}
	uint64_t count = 1;
	if (!o.weight.empty() && !count_of(text[COUNT_SLOT], &count))
		return fail(rows.err, "%s, column %s: the count %s is not a whole number of 0 or more",
			where(table).c_str(), quoted(c.column[COUNT_SLOT]).c_str(), quoted(text[COUNT_SLOT]).c_str());
	rows.key.clear();
	for (size_t slot = FIRST_GROUP_SLOT; slot < slots; slot++) {
		if (!append_utf8(o.encoding, text[slot], rows.key))
			return bad_bytes(rows, table, slot, text[slot]);
		rows.key.push_back('\n');
	}
	uint32_t g = group_of(rows.groups, rows.key);
	std::string_view name = text[NAME_SLOT];
	char *room = name_room(rows.groups, g, name.size() * (o.encoding == Encoding::utf8 ? 1 : UTF8_GROWTH));
	size_t size;
	if (o.encoding == Encoding::utf8) {
		if (utf8_fault(name) != name.size())
			return bad_bytes(rows, table, NAME_SLOT, name);
		std::memcpy(room, name.data(), name.size());
		size = name.size();
	} else {
		if (name.find('\0') != std::string_view::npos)
			return bad_bytes(rows, table, NAME_SLOT, name);
		size = to_utf8(o.encoding, name, room);
	}
	if (!name_taken(rows.groups, g, size, count)) {
		// Without group columns the one set has no name to give.
		std::string group = rows.groups.list[g].key;
		for (char &ch : group)
			ch = ch == '\n' ? ' ' : ch;
		if (!group.empty())
			group = " of the group " + quoted(group.substr(0, group.size() - 1));
		return fail(rows.err, "%s: the counts%s add up to more than census counts, %lld", where(table).c_str(),
			group.c_str(), static_cast<long long>(INT64_MAX));
	}
	return 0;
}

void take_blank(Rows &rows)
{
	rows.skipped[NAME_SLOT] += rows.o.list;
}

void say_what_was_done(const Rows &rows)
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
		if (rows.skipped[NAME_SLOT] > 0)
			std::fprintf(err, "census-sets: skipped %s\n",
				plural(rows.skipped[NAME_SLOT], "empty line", "empty lines").c_str());
		return;
	}
	const std::vector<std::string> &column = rows.columns.column;
	for (size_t slot = FIRST_GROUP_SLOT; slot < column.size(); slot++)
		if (rows.skipped[slot] > 0)
			std::fprintf(err, "census-sets: skipped %s with no %s\n",
				plural(rows.skipped[slot], "row", "rows").c_str(), column[slot].c_str());
	if (rows.skipped[NAME_SLOT] > 0)
		std::fprintf(err, "census-sets: skipped %s with no %s\n",
			plural(rows.skipped[NAME_SLOT], "row", "rows").c_str(), column[NAME_SLOT].c_str());
}
