// SPDX-License-Identifier: ISC
// The table's look-up and tally step as the tests call them: on one name
// given as a C string, under the kernels in use.
#ifndef CENSUS_TESTS_TABLE_CALLS_H
#define CENSUS_TESTS_TABLE_CALLS_H

#include <cstring>

#include "cpu.h"
#include "species_table.h"

// The index of the record among the first distinct that holds name, or -1.
inline int find(const char *name, const Census *census, int distinct)
{
	size_t size = std::strlen(name);
	if (size >= LINE_SIZE) // no record holds so long a name
		return -1;
	return set_in_use().probes->find_key(key_of({name, size}, census->key), census, distinct);
}

// The tally step for name; false, with nothing changed, when the name is
// new and the table is full, or too long for a record.
inline bool tally(const char *name, Census *census, int *distinct)
{
	size_t size = std::strlen(name);
	return size < LINE_SIZE && kernels().tally_key(key_of({name, size}, census->key), census, distinct);
}

#endif
