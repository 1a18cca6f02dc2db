// SPDX-License-Identifier: ISC
// Names as the reader hands them out, with readable bytes after each, for
// the tests of the table and its kernels.
#ifndef CENSUS_TESTS_PADDED_NAMES_H
#define CENSUS_TESTS_PADDED_NAMES_H

#include <string>
#include <string_view>
#include <vector>

#include "census/input.h"

struct PaddedNames {
	std::vector<std::string> padded; // each name, then INPUT_PAD bytes of '#'
	std::vector<Name> names;

	explicit PaddedNames(const std::vector<std::string> &list)
	{
		for (const auto &name : list)
			padded.push_back(name + std::string(INPUT_PAD, '#'));
		for (size_t i = 0; i < list.size(); i++)
			names.push_back(Name{padded[i].data(), list[i].size()});
	}

	// Name i as the overflow and count_name take it.
	std::string_view view(size_t i) const { return {names[i].bytes, names[i].size}; }
};

#endif
