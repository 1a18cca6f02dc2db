// SPDX-License-Identifier: ISC
// Trimming and folding a cell, with a copy only when a line break is in it.
#include "sets/trim.h"

namespace {

// The blanks of the C locale's isspace, whatever the locale.
bool blank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

std::string_view trim_cell(const Cell &cell, std::string &scratch, TrimStats &stats)
{
	std::string_view text(cell.bytes, cell.size);
	size_t start = 0, end = text.size();
	while (start < end && blank(text[start]))
		start++;
	while (end > start && blank(text[end - 1]))
		end--;
	stats.trimmed += start > 0 || end < text.size();
	text = text.substr(start, end - start);
	if (!cell.breaks || text.find_first_of("\r\n") == std::string_view::npos)
		return text;
	stats.folded++;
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
