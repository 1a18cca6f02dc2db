// SPDX-License-Identifier: ISC
// census-sets's messages: a failure a line, a cell quoted, a row found by
// its number.
#include "sets/messages.h"

#include <cstdarg>

int fail(FILE *err, const char *format, ...)
{
	std::va_list rest;
	va_start(rest, format);
	std::fputs("census-sets: ", err);
	std::vfprintf(err, format, rest);
	std::fputc('\n', err);
	va_end(rest);
	// A fixed 1, so that a caller can fail and return in one statement.
	return 1;
}

std::string location_of(const Table &table, uint64_t breaks)
{
	return "line " + std::to_string(table.row_line + breaks);
}

std::string plural(uint64_t n, const char *one, const char *many)
{
	return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char *input_name(const Options &o)
{
	// The pointer is into o.file, so it holds only while o lives unchanged.
	return o.file.empty() ? "standard input" : o.file.c_str();
}

std::string input_failure(const Options &o, const Table &table)
{
	if (!table.source.fault.empty())
		return input_failure(table);
	return std::string(input_name(o)) + ": " + input_failure(table);
}

std::string quoted(std::string_view text)
{
	std::string out = "'";
	// Both arms are views, as a lone c has no NUL to end it as a C string.
	for (char c : text)
		out += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
	return out + "'";
}
