// SPDX-License-Identifier: ISC
// The census table: one record per distinct name of the current data set.
#ifndef CENSUS_SPECIES_TABLE_H
#define CENSUS_SPECIES_TABLE_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

constexpr int MAX_SPECIES = 1000; // records in the fixed table
constexpr int LINE_SIZE = 31;     // a name of up to 30 bytes and its NUL
constexpr int SCAN_BLOCK = 32;    // fingerprints the widest compare covers
constexpr size_t KEY_READ = 32;   // bytes read from a name to make its key

// One distinct name and the number of lines that carried it.
struct Species {
	int64_t tally;
	char species_name[LINE_SIZE];
};

// The KEY_READ bytes from a record's name on, its padding byte last, lie
// within the record: a key's vectors are stored there whole, and the
// report copies them out whole.
static_assert(offsetof(Species, species_name) + KEY_READ <= sizeof(Species), "a key's bytes fit a record");

// A name of fewer than LINE_SIZE bytes as the table looks it up: its bytes
// zero padded, and the hash of the name.
struct Key {
	unsigned char bytes[KEY_READ];
	uint64_t hash;
};

// The fixed table. Beside the records it keeps a 16-bit fingerprint of each
// record's name, so that the scan reads one dense array and compares names
// only where the fingerprint matches. The fingerprints follow the records
// while a data set is read; sorting the records for the report leaves them
// stale until the next one. The table's lookup and tally step are the
// kernels' (kernel.h), built for each instruction set.
struct Census {
	Species species[MAX_SPECIES];
	// The scans read whole blocks, up to two at a time, each on a cache
	// line of its own.
	alignas(64) uint16_t fingerprint[MAX_SPECIES + 2 * SCAN_BLOCK] = {};
	uint64_t seed = 0; // the run's key for the names' hash (name_hash.h)
};

// The one order of names: byte by byte as unsigned bytes, a prefix first.
inline int byte_order(std::string_view a, std::string_view b)
{
	return a.compare(b);
}

// The eight bytes at p as a big-endian number, so that numbers compare as
// the bytes do.
inline uint64_t big_endian_word(const char *p)
{
	uint64_t word;
	std::memcpy(&word, p, sizeof word);
	if constexpr (std::endian::native == std::endian::little)
		word = __builtin_bswap64(word);
	return word;
}

// The fingerprint the scan compares: the high 16 bits of the key's hash.
// Static, as every function the kernels use, so that each instruction
// set's copy is its own.
static inline uint16_t fingerprint_of(const Key &key)
{
	return static_cast<uint16_t>(key.hash >> 48);
}

// The key of a name shorter than LINE_SIZE bytes, which may have no
// readable bytes after it, under seed.
Key key_of(const char *name, size_t size, uint64_t seed);

// Index of the record among the first distinct whose name equals key, or
// -1: the scan from index 0 up. For tests and callers of one name: the
// kernels scan for the lines themselves.
int find(const char *key, const Census *census, int distinct);

// qsort comparator: byte order of the records' names.
int compare(const void *a, const void *b);

// The name a record holds.
std::string_view name_of(const Species &record);

// The tally step: counts one name of at most LINE_SIZE - 1 bytes in the
// table; false, with nothing changed, when the name is new and the table
// is full. For tests and callers of one name, as find.
bool tally(const char *name, Census *census, int *distinct);

#endif
