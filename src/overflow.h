// Names past the fixed table's limits: too long for a record, or distinct
// names after the first MAX_SPECIES.
#ifndef CENSUS_OVERFLOW_H
#define CENSUS_OVERFLOW_H

#include <cstdint>
#include <deque>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

#include "species_table.h"

// The overflow tally. Short names' bytes and the map's nodes come from one
// arena, so that a name lies next to its node and emptying frees it all at
// once; a name too long for the reader's buffer is kept in the string it
// was read into.
struct Overflow {
	std::pmr::monotonic_buffer_resource arena;
	std::pmr::unordered_map<std::string_view, int64_t> names{&arena};
	std::deque<std::string> adopted;
};

// Empties the overflow tally and gives its memory back.
void empty(Overflow &overflow);

// Counts one name of any length, in the table when it fits, else in
// overflow. When owner holds the name's bytes and nothing else, a new
// overflow name takes owner's string instead of a copy.
void count_name(std::string_view name, Census *census, int *distinct, Overflow &overflow,
		std::string *owner = nullptr);

#endif
