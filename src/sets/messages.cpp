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
	return 1;
}

std::string location_of(const Table &table)
{
	std::string at = "row " + std::to_string(table.row);
	if (table.row_line != table.row)
		at += " (line " + std::to_string(table.row_line) + ")";
	return at;
}

std::string quoted(std::string_view text)
{
	std::string out = "'";
	for (char c : text)
		out += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
	return out + "'";
}
