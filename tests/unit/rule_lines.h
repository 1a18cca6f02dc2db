// SPDX-License-Identifier: ISC
// For the tests of the code that splits lines: the line rule written out
// plainly (a line ends at its line feed, the bytes after the last one are
// a line too, and its name is its bytes up to its first NUL or line feed,
// less a CR just before a line feed), and the block sizes to read at.
#ifndef CENSUS_TESTS_RULE_LINES_H
#define CENSUS_TESTS_RULE_LINES_H

#include <algorithm>
#include <string>
#include <vector>

#include "census/input.h"

struct RuleLine {
	std::string name;
	bool lf; // a line feed ends it
};

inline std::vector<RuleLine> lines_by_the_rule(const std::string &text)
{
	std::vector<RuleLine> lines;
	for (size_t from = 0; from < text.size();) {
		size_t lf = std::min(text.find('\n', from), text.size());
		std::string name = text.substr(from, lf - from);
		size_t nul = name.find('\0');
		if (nul != std::string::npos)
			name.resize(nul);
		else if (lf < text.size() && !name.empty() && name.back() == '\r')
			name.pop_back();
		lines.push_back({name, lf < text.size()});
		from = lf + 1;
	}
	return lines;
}

// Block sizes that put a refill at every byte of short lines, and the real
// one.
inline std::vector<size_t> block_sizes()
{
	std::vector<size_t> all;
	for (size_t size = 1; size <= 64; size++)
		all.push_back(size);
	all.push_back(INPUT_SIZE);
	return all;
}

#endif
