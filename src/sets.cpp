// SPDX-License-Identifier: ISC
// census-sets: a table's rows made census's data sets, a group a set.
#include "sets.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "output.h"
#include "sets_delimiter.h"
#include "sets_groups.h"

const char SETS_USAGE[] =
	"usage: census-sets -n NAME-COLUMN [-g GROUP-COLUMN]... [-w COUNT-COLUMN] [-l GROUPS-FILE]\n"
	"                   [-d DELIMITER] [-e ENCODING] [-r] [FILE]\n"
	"       census-sets --list [-e ENCODING] [FILE]";

namespace {

constexpr size_t OUTPUT_SIZE = size_t{64} * 1024;

// Slots of a row's kept cells: the name, the count, then the groups.
constexpr size_t NAME_SLOT = 0, COUNT_SLOT = 1, FIRST_GROUP_SLOT = 2;

// A failure, said on err as "census-sets: ..."; the status to exit with.
int fail(FILE *err, const char *format, ...)
{
	std::va_list rest;
	va_start(rest, format);
	std::fputs("census-sets: ", err);
	std::vfprintf(err, format, rest);
	std::fputc('\n', err);
	va_end(rest);
	return 1;
}

bool blank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// What was done to the cells on their way to names, for the messages.
struct Tidied {
	uint64_t trimmed = 0;
	uint64_t folded = 0;
};

// A cell as census takes it: blanks around it gone, and each run of blanks
// that holds a line break made one space, in scratch when it had one.
std::string_view tidy(const Cell &cell, std::string &scratch, Tidied &tidied)
{
	std::string_view text(cell.bytes, cell.size);
	size_t start = 0, end = text.size();
	while (start < end && blank(text[start]))
		start++;
	while (end > start && blank(text[end - 1]))
		end--;
	tidied.trimmed += start > 0 || end < text.size();
	text = text.substr(start, end - start);
	if (!cell.breaks || text.find_first_of("\r\n") == std::string_view::npos)
		return text;
	tidied.folded++;
	scratch.clear();
	for (size_t k = 0; k < text.size();) {
		if (!blank(text[k])) {
			scratch.push_back(text[k++]);
			continue;
		}
		size_t run = k;
		bool breaks = false;
		while (k < text.size() && blank(text[k]))
			breaks |= text[k] == '\n' || text[k] == '\r', k++;
		if (breaks)
			scratch.push_back(' ');
		else
			scratch.append(text.substr(run, k - run));
	}
	return scratch;
}

// "row N", with the line it began on when quoted line breaks came before.
std::string where(const Table &table)
{
	std::string at = "row " + std::to_string(table.row);
	if (table.row_line != table.row)
		at += " (line " + std::to_string(table.row_line) + ")";
	return at;
}

// A cell as the messages quote it: a NUL byte shown as \0, as a message
// cannot hold one.
std::string quoted(std::string_view name)
{
	std::string text = "'";
	for (char c : name)
		text += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
	return text + "'";
}

// The option that reads a table in another code page, for the messages.
const char *OTHER_ENCODINGS = "if the file is in Windows's code page 1252, read it with -e cp1252, or with -e latin1 for ISO-8859-1";

// The names of the options that take a value.
constexpr std::string_view VALUED = "ngwlde";

} // namespace

bool parse_options(const std::vector<std::string> &arguments, Options &o, std::string *why)
{
	bool files_only = false;
	std::vector<std::string> files;
	for (size_t k = 0; k < arguments.size(); k++) {
		const std::string &a = arguments[k];
		if (files_only || a == "-" || a.size() < 2 || a[0] != '-') {
			files.push_back(a);
			continue;
		}
		if (a == "--") {
			files_only = true;
			continue;
		}
		if (a == "--help" || a == "-h") {
			o.help = true;
			return true;
		}
		if (a == "--list") {
			o.list = true;
			continue;
		}
		if (a == "-r") {
			o.raw = true;
			continue;
		}
		char option = a[1];
		if (a[0] != '-' || VALUED.find(option) == std::string_view::npos || option == '-') {
			*why = "unknown option " + a;
			return false;
		}
		std::string value;
		bool given = true;
		if (a.size() > 2)
			value = a.substr(2);
		else if (k + 1 < arguments.size())
			value = arguments[++k];
		else
			given = false;
		// An empty count column or groups' file would read as none given.
		if (!given || (value.empty() && (option == 'w' || option == 'l'))) {
			*why = std::string("option -") + option + " needs a value";
			return false;
		}
		switch (option) {
		case 'n':
			o.name = value;
			break;
		case 'g':
			o.groups.push_back(value);
			break;
		case 'w':
			o.weight = value;
			break;
		case 'l':
			o.groups_file = value;
			break;
		case 'd':
			if (value == "tab" || value == "\\t")
				value = "\t";
			if (value.size() != 1 || value[0] == '"' || value[0] == '\r' || value[0] == '\n') {
				*why = "the delimiter is one byte, not a quote or a line break (-d tab for a tab): " + quoted(value);
				return false;
			}
			o.delimiter = value[0];
			break;
		case 'e':
			if (!encoding_named(value, &o.encoding)) {
				*why = "unknown encoding " + quoted(value) + ": utf-8, cp1252 (Windows-1252) or latin1 (ISO-8859-1)";
				return false;
			}
			break;
		default:
			break;
		}
	}
	if (files.size() > 1) {
		*why = "one table at a time: " + quoted(files[1]);
		return false;
	}
	if (!files.empty() && files[0] != "-")
		o.file = files[0];
	if (o.list && (!o.name.empty() || !o.groups.empty() || !o.weight.empty() || !o.groups_file.empty() ||
			o.delimiter != '\0' || o.raw)) {
		*why = "--list takes a plain list, one name a line: no columns";
		return false;
	}
	if (!o.list && o.name.empty()) {
		*why = "which column holds the names? -n NAME-COLUMN, as the header row names it";
		return false;
	}
	if (!o.groups_file.empty() && o.groups.empty()) {
		*why = "-l writes the groups of -g, and there are none";
		return false;
	}
	return true;
}

namespace {

// The run's state, all of it owned here for one table.
struct Run {
	const Options &o;
	FILE *err;
	Table table;
	RowShape shape{};
	RowCells cells{};
	std::vector<std::string> column{}; // the column's name of each slot
	std::vector<size_t> source{};      // the slot whose cell each slot reads: a column named
	                                 // twice is read once
	Groups groups{};
	Tidied tidied{};
	std::vector<uint64_t> skipped{}; // rows skipped for an empty cell, by slot
	std::string key{};               // the group's key of the row at hand
	std::string scratch{};           // a tidied cell
	std::vector<std::string_view> texts{}; // the row's tidied cells, by slot
};

// The header's cells, tidied and in UTF-8; a failure's status, or 0.
int read_header(Run &run, std::vector<std::string> *names)
{
	RowShape all;
	all.all = true;
	RowCells header;
	Row got;
	while ((got = next_row(run.table, all, header)) == Row::blank) {
	}
	if (got == Row::end)
		return fail(run.err, "the table is empty: no header row names its columns");
	if (got == Row::read_error)
		return fail(run.err, "read error: %s", std::strerror(run.table.error));
	if (got == Row::unterminated)
		return fail(run.err, "%s, the header: a quote is never closed", where(run.table).c_str());
	for (size_t k = 0; k < header.fields; k++) {
		std::string_view text = tidy(header.cells[k], run.scratch, run.tidied);
		if (run.o.encoding == Encoding::utf8) {
			if (utf8_fault(text) != text.size())
				return fail(run.err, "%s, the header, column %zu: bytes that are not UTF-8; %s",
					where(run.table).c_str(), k + 1, OTHER_ENCODINGS);
			names->emplace_back(text);
		} else {
			std::string utf8(text.size() * UTF8_GROWTH, '\0');
			utf8.resize(to_utf8(run.o.encoding, text, utf8.data()));
			names->push_back(utf8);
		}
	}
	run.tidied = Tidied{};
	return 0;
}

// Finds the column of each slot by its header name; a failure's status, or 0.
int find_columns(Run &run, const std::vector<std::string> &names)
{
	for (size_t slot = 0; slot < run.column.size(); slot++) {
		const std::string &wanted = run.column[slot];
		if (slot == COUNT_SLOT && wanted.empty())
			continue;
		size_t found = SIZE_MAX;
		for (size_t k = 0; k < names.size(); k++) {
			if (names[k] != wanted)
				continue;
			if (found != SIZE_MAX)
				return fail(run.err, "the header names two columns %s, columns %zu and %zu: which one?",
					quoted(wanted).c_str(), found + 1, k + 1);
			found = k;
		}
		if (found == SIZE_MAX) {
			std::string there;
			for (const std::string &name : names)
				there += (there.empty() ? "" : ", ") + quoted(name);
			return fail(run.err, "no column %s; the header's columns are %s", quoted(wanted).c_str(), there.c_str());
		}
		if (found >= run.shape.slot_of.size())
			run.shape.slot_of.resize(found + 1, -1);
		if (run.shape.slot_of[found] == -1)
			run.shape.slot_of[found] = static_cast<int>(slot);
		run.source[slot] = static_cast<size_t>(run.shape.slot_of[found]);
	}
	return 0;
}

// Appends text, in the table's encoding, to into as UTF-8; false when text
// is not what that encoding allows.
bool append_utf8(Run &run, std::string_view text, std::string &into)
{
	if (run.o.encoding == Encoding::utf8) {
		if (utf8_fault(text) != text.size())
			return false;
		into.append(text);
		return true;
	}
	if (text.find('\0') != std::string_view::npos)
		return false;
	size_t at = into.size();
	into.resize(at + text.size() * UTF8_GROWTH);
	into.resize(at + to_utf8(run.o.encoding, text, into.data() + at));
	return true;
}

// The message for a cell its encoding does not allow.
int bad_bytes(Run &run, size_t slot, std::string_view text)
{
	// A plain list has no columns, and its rows are its lines.
	std::string at = run.o.list ? "line " + std::to_string(run.table.row)
	                            : where(run.table) + ", column " + quoted(run.column[slot]);
	if (text.find('\0') != std::string_view::npos)
		return fail(run.err, "%s: a NUL byte, which would end the name there", at.c_str());
	return fail(run.err, "%s: bytes that are not UTF-8; %s", at.c_str(), OTHER_ENCODINGS);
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

// Takes one row; a failure's status, or 0.
int take_row(Run &run)
{
	size_t slots = run.column.size();
	// Tidied cells, in the scratch of later slots where they needed one.
	std::string_view *text = run.texts.data();
	std::string *spare = run.cells.scratch.data();
	for (size_t slot = 0; slot < slots; slot++) {
		if (slot == COUNT_SLOT && run.o.weight.empty())
			continue;
		// A tidied cell that needs a copy goes to the scratch of a slot
		// past the kept ones; see read_table.
		text[slot] = tidy(run.cells.cells[run.source[slot]], spare[slots + slot], run.tidied);
	}
	for (size_t slot = FIRST_GROUP_SLOT; slot < slots; slot++)
		if (text[slot].empty()) {
			run.skipped[slot]++;
			return 0;
		}
	if (text[NAME_SLOT].empty()) {
		run.skipped[NAME_SLOT]++;
		return 0;
	}
	uint64_t count = 1;
	if (!run.o.weight.empty() && !count_of(text[COUNT_SLOT], &count))
		return fail(run.err, "%s, column %s: the count %s is not a whole number of 0 or more",
			where(run.table).c_str(), quoted(run.column[COUNT_SLOT]).c_str(), quoted(text[COUNT_SLOT]).c_str());
	run.key.clear();
	for (size_t slot = FIRST_GROUP_SLOT; slot < slots; slot++) {
		if (!append_utf8(run, text[slot], run.key))
			return bad_bytes(run, slot, text[slot]);
		run.key.push_back('\n');
	}
	uint32_t g = group_of(run.groups, run.key);
	std::string_view name = text[NAME_SLOT];
	char *room = name_room(run.groups, g, name.size() * (run.o.encoding == Encoding::utf8 ? 1 : UTF8_GROWTH));
	size_t size;
	if (run.o.encoding == Encoding::utf8) {
		if (utf8_fault(name) != name.size())
			return bad_bytes(run, NAME_SLOT, name);
		std::memcpy(room, name.data(), name.size());
		size = name.size();
	} else {
		if (name.find('\0') != std::string_view::npos)
			return bad_bytes(run, NAME_SLOT, name);
		size = to_utf8(run.o.encoding, name, room);
	}
	if (!name_taken(run.groups, g, size, count)) {
		// Without group columns the one set has no name to give.
		std::string group = run.groups.list[g].key;
		for (char &c : group)
			c = c == '\n' ? ' ' : c;
		if (!group.empty())
			group = " of the group " + quoted(group.substr(0, group.size() - 1));
		return fail(run.err, "%s: the counts%s add up to more than census counts, %lld", where(run.table).c_str(),
			group.c_str(), static_cast<long long>(INT64_MAX));
	}
	return 0;
}

// Says on err what was done to the cells and which rows were left out.
void say_what_was_done(Run &run)
{
	auto plural = [](uint64_t n, const char *one, const char *many) {
		return std::to_string(n) + " " + (n == 1 ? one : many);
	};
	if (run.tidied.folded > 0)
		std::fprintf(run.err, "census-sets: %s a line break, folded to a space\n",
			plural(run.tidied.folded, "cell held", "cells held").c_str());
	if (run.tidied.trimmed > 0)
		std::fprintf(run.err, "census-sets: %s blanks around it, trimmed\n",
			plural(run.tidied.trimmed, "cell had", "cells had").c_str());
	if (run.o.list) {
		if (run.skipped[NAME_SLOT] > 0)
			std::fprintf(run.err, "census-sets: skipped %s\n",
				plural(run.skipped[NAME_SLOT], "empty line", "empty lines").c_str());
		return;
	}
	for (size_t slot = FIRST_GROUP_SLOT; slot < run.column.size(); slot++)
		if (run.skipped[slot] > 0)
			std::fprintf(run.err, "census-sets: skipped %s with no %s\n",
				plural(run.skipped[slot], "row", "rows").c_str(), run.column[slot].c_str());
	if (run.skipped[NAME_SLOT] > 0)
		std::fprintf(run.err, "census-sets: skipped %s with no %s\n",
			plural(run.skipped[NAME_SLOT], "row", "rows").c_str(), run.column[NAME_SLOT].c_str());
}

// Reads the whole table into run.groups; a failure's status, or 0.
int read_table(Run &run)
{
	switch (open_table(run.table)) {
	case Start::utf16:
		return fail(run.err, "the input is UTF-16 (it begins with a byte order mark): convert it to UTF-8, "
			"with iconv -f UTF-16 -t UTF-8 or PowerShell's -Encoding utf8");
	case Start::read_error:
		return fail(run.err, "read error: %s", std::strerror(run.table.error));
	case Start::ok:
		break;
	}
	run.column = {run.o.name, run.o.weight};
	run.column.insert(run.column.end(), run.o.groups.begin(), run.o.groups.end());
	for (size_t slot = 0; slot < run.column.size(); slot++)
		run.source.push_back(slot);
	if (run.o.list) {
		run.table.delimiter = '\0';
		run.table.quotes = false;
		run.shape.slot_of = {static_cast<int>(NAME_SLOT)};
	} else {
		run.table.quotes = !run.o.raw;
		run.table.delimiter = run.o.delimiter != '\0' ? run.o.delimiter : find_delimiter(run.table);
		std::vector<std::string> names;
		if (int status = read_header(run, &names); status != 0)
			return status;
		if (int status = find_columns(run, names); status != 0)
			return status;
	}
	// A scratch for each slot's unquoted cell, and one more for its tidied text.
	run.cells.cells.resize(run.column.size());
	run.cells.scratch.resize(2 * run.column.size());
	run.skipped.assign(run.column.size(), 0);
	run.texts.resize(run.column.size());
	if (run.o.groups.empty())
		group_of(run.groups, "");
	run.groups.weighted = !run.o.weight.empty();
	for (;;) {
		switch (next_row(run.table, run.shape, run.cells)) {
		case Row::row:
			if (int status = take_row(run); status != 0)
				return status;
			break;
		case Row::blank:
			run.skipped[NAME_SLOT] += run.o.list;
			break;
		case Row::end:
			return 0;
		case Row::read_error:
			return fail(run.err, "read error: %s", std::strerror(run.table.error));
		case Row::unterminated:
			return fail(run.err, "%s: a quote opened in this row is never closed, so the rest of the input "
				"would be one cell; if the file's quotes are plain bytes, as in tab-separated dumps, read it with -r",
				where(run.table).c_str());
		}
	}
}

// Writes the groups and the data sets; a failure's status, or 0.
int write_all(Run &run, int out, int groups_out)
{
	static char block[OUTPUT_SIZE];
	if (groups_out != -1) {
		Output keys{groups_out, block, sizeof block};
		write_keys(run.groups, keys);
		if (!flush(keys))
			return fail(run.err, "%s: %s", run.o.groups_file.c_str(), std::strerror(keys.error));
	}
	Output sets{out, block, sizeof block};
	write_sets(run.groups, sets);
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
			say_what_was_done(run);
			status = write_all(run, out, groups_out);
		}
	} catch (const std::bad_alloc &) {
		status = fail(err, "out of memory");
	}
	close_table(run.table);
	free_groups(run.groups);
	return status;
}
