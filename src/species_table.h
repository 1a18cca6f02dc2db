// SPDX-License-Identifier: ISC
// The census table: one record per distinct name of the current data set.
#ifndef CENSUS_SPECIES_TABLE_H
#define CENSUS_SPECIES_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cpu.h"

constexpr int MAX_SPECIES = 1000; // records in the fixed table
constexpr int LINE_SIZE = 31;     // a name of up to 30 bytes and its NUL
constexpr int SCAN_BLOCK = 32;    // fingerprints the widest compare covers
constexpr size_t KEY_READ = 32;   // bytes key_of reads from a name

// One distinct name and the number of lines that carried it.
struct Species {
	int64_t tally;
	char species_name[LINE_SIZE];
};

// A name of fewer than LINE_SIZE bytes as the table looks it up: its bytes
// zero padded to 32, and a quick hash of them whose high bits are well
// spread.
struct Key {
	uint64_t word[4];
	uint64_t hash;
};

// The fixed table. Beside the records it keeps a 16-bit fingerprint of each
// record's name, so that the scan reads one dense array and compares names
// only where the fingerprint matches. The fingerprints follow the records
// while a data set is read; sorting the records for the report leaves them
// stale until the next one.
struct Census {
	Species species[MAX_SPECIES];
	// The scans read whole blocks, up to two at a time, each on a cache
	// line of its own.
	alignas(64) uint16_t fingerprint[MAX_SPECIES + 2 * SCAN_BLOCK] = {};
};

// The one order of names: byte by byte as unsigned bytes, a prefix first.
inline int byte_order(std::string_view a, std::string_view b)
{
	return a.compare(b);
}

// The key of a name of size < LINE_SIZE bytes. It reads KEY_READ bytes
// from name, so those past the name must be readable too.
Key key_of(const char *name, size_t size);

// key_of for a name that may have no readable bytes after it.
Key padded_key(const char *name, size_t size);

// The fingerprint the scan compares: the high 16 bits of the key's hash.
inline uint16_t fingerprint_of(const Key &key)
{
	return static_cast<uint16_t>(key.hash >> 48);
}

// The key's hash with every bit spread, for tables indexed by low bits.
inline uint64_t spread_hash(const Key &key)
{
	uint64_t h = key.hash ^ key.hash >> 32;
	h *= 0xd6e8feb86659fd93u;
	return h ^ h >> 32;
}

// Index of the first of fingerprint[from, n) equal to want, or n, found
// with the instruction set isa.
int next_fingerprint(Isa isa, const uint16_t *fingerprint, int from, int n, uint16_t want);

// Whether the record holds the key's name.
bool holds(const Species &record, const Key &key);

// Index of the record among the first distinct whose name equals key, or -1.
int find(const char *key, const Census *census, int distinct);

// The name a record holds.
std::string_view name_of(const Species &record);

// qsort comparator: byte order of the records' names.
int compare(const void *a, const void *b);

// Counts one name of at most LINE_SIZE - 1 bytes in the table; false, with
// nothing changed, when the name is new and the table is full.
bool tally(const char *name, Census *census, int *distinct);

// tally for a key made by key_of.
bool tally_key(const Key &key, Census *census, int *distinct);

// Counts names in the table, in order, up to the first that is too long for
// it or new to a full one; returns how many it counted. Each name must be
// followed by readable bytes up to KEY_READ from its first.
size_t tally_names(const std::string_view *names, size_t n, Census *census, int *distinct);

#endif
