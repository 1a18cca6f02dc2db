// The census table: one record per distinct name of the current data set.
#ifndef CENSUS_SPECIES_TABLE_H
#define CENSUS_SPECIES_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int MAX_SPECIES = 1000; // records in the fixed table
constexpr int LINE_SIZE = 31;     // a name of up to 30 bytes and its NUL
constexpr int SCAN_BLOCK = 16;    // probes the scan compares at a time

// One distinct name and the number of lines that carried it.
struct Species {
	int64_t tally;
	char species_name[LINE_SIZE];
};

// The fixed table. Beside the records it keeps a probe of each record's
// name, so that the scan reads one dense array and compares names only where
// the probe matches. The probes follow the records while a data set is read;
// sorting the records for the report leaves them stale until the next one.
struct Census {
	Species species[MAX_SPECIES];
	uint32_t probe[MAX_SPECIES + SCAN_BLOCK] = {}; // the scan reads whole blocks
};

// The one order of names: byte by byte as unsigned bytes, a prefix first.
inline int byte_order(std::string_view a, std::string_view b)
{
	return a.compare(b);
}

// A name's probe: its length, its first byte and its last two bytes.
uint32_t probe_of(const char *name, size_t size);

// Index of the record among the first distinct whose name equals key, or -1.
int find(const char *key, const Census *census, int distinct);

// find for a key of size bytes that need not be NUL-terminated.
int find_sized(const char *key, size_t size, const Census *census, int distinct);

// qsort comparator: byte order of the records' names.
int compare(const void *a, const void *b);

// Counts one name of at most LINE_SIZE - 1 bytes in the table; false, with
// nothing changed, when the name is new and the table is full.
bool tally(const char *name, Census *census, int *distinct);

// tally for a name of size bytes that need not be NUL-terminated.
bool tally_sized(const char *name, size_t size, Census *census, int *distinct);

#endif
