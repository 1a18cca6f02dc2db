// The census table: one record per distinct name of the current data set.
#ifndef CENSUS_SPECIES_TABLE_H
#define CENSUS_SPECIES_TABLE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

constexpr int MAX_SPECIES = 1000; // records in the fixed table
constexpr int LINE_SIZE = 31;     // a name of up to 30 bytes and its NUL

// One distinct name and the number of lines that carried it.
struct Species {
	int64_t tally;
	char species_name[LINE_SIZE];
};

// Hash for the overflow tally that accepts a view, so lookups build no string.
struct NameHash {
	using is_transparent = void;
	size_t operator()(std::string_view name) const noexcept;
};

// Names that do not fit the fixed table: too long, or past MAX_SPECIES.
using Overflow = std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>>;

// Index of the record among the first distinct whose name equals key, or -1.
int find(const char *key, const Species *census, int distinct);

// qsort comparator: byte-wise order of the records' names.
int compare(const void *a, const void *b);

// Counts one name of at most LINE_SIZE - 1 bytes in the table; false, with
// nothing changed, when the name is new and the table is full.
bool tally(const char *name, Species *census, int *distinct);

// Counts one name of any length, in the table when it fits, else in overflow.
void count_name(std::string_view name, Species *census, int *distinct, Overflow &overflow);

#endif
