// SPDX-License-Identifier: ISC
// The delimiter's detection: the header row's bytes counted, its quotes
// read as the row reader will read them.
#include "sets/delimiter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The delimiters a header row is searched for, in the order that wins a tie.
constexpr char DELIMITERS[] = {',', ';', '\t', '|'};

} // namespace

char find_delimiter(Table &t)
{
	for (;;) {
		size_t seen[sizeof DELIMITERS] = {};
		bool quoted = false;
		size_t k = t.pos, begin = t.pos; // the header begins past the blank lines, as next_row reads them
		for (; k < t.len; k++) {
			char c = t.block[k];
			// Quotes as the rows are read: one opens only where a field
			// begins, and a doubled one inside is text.
			if (quoted && c == '"') {
				if (k + 1 == t.len && !t.ended) {
					k = t.len; // it may be the first of two: read on
					break;
				}
				if (k + 1 < t.len && t.block[k + 1] == '"')
					k++;
				else
					quoted = false;
			} else if (quoted)
				continue;
			else if (c == '"' && t.quotes &&
				(k == begin || std::memchr(DELIMITERS, t.block[k - 1], sizeof DELIMITERS) != nullptr))
				quoted = true;
			else if (c == '\n' || c == '\r') {
				if (k != begin)
					break;
				begin = k + 1;
			} else
				for (size_t d = 0; d < sizeof DELIMITERS; d++)
					seen[d] += c == DELIMITERS[d];
		}
		if (k == t.len && !t.ended) {
			if (!refill_table(t))
				return ',';
			continue;
		}
		size_t best = 0;
		for (size_t d = 1; d < sizeof DELIMITERS; d++)
			if (seen[d] > seen[best])
				best = d;
		return DELIMITERS[best];
	}
}

char excel_separator(Table &t)
{
	constexpr std::string_view SEP = "sep=";
	constexpr size_t LONGEST = SEP.size() + 3; // the byte, then CR LF
	while (t.len - t.pos < LONGEST && !t.ended)
		if (!refill_table(t))
			return '\0';
	std::string_view start(t.block + t.pos, std::min(t.len - t.pos, LONGEST));
	if (!start.starts_with(SEP) || start.size() == SEP.size())
		return '\0';
	char delimiter = start[SEP.size()];
	size_t end = SEP.size() + 1;
	if (delimiter == '"' || delimiter == '\r' || delimiter == '\n' ||
		(end < start.size() && start[end] != '\r' && start[end] != '\n'))
		return '\0';
	if (end < start.size())
		end += start.substr(end, 2) == "\r\n" ? 2 : 1;
	t.pos += end;
	t.line++;
	return delimiter;
}
