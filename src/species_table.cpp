// The census table: lookup, the tally step and the sort order.
#include "species_table.h"

#include <cstring>

size_t NameHash::operator()(std::string_view name) const noexcept
{
	return std::hash<std::string_view>{}(name);
}

int find(const char *key, const Species *census, int distinct)
{
	for (int i = 0; i < distinct; i++)
		if (std::strcmp(census[i].species_name, key) == 0)
			return i;
	return -1;
}

int compare(const void *a, const void *b)
{
	const auto *x = static_cast<const Species *>(a);
	const auto *y = static_cast<const Species *>(b);
	return std::strcmp(x->species_name, y->species_name);
}

bool tally(const char *name, Species *census, int *distinct)
{
	int i = find(name, census, *distinct);
	if (i >= 0) {
		census[i].tally++;
		return true;
	}
	if (*distinct == MAX_SPECIES)
		return false;
	Species *fresh = &census[*distinct];
	fresh->tally = 1;
	std::strcpy(fresh->species_name, name);
	++*distinct;
	return true;
}

void count_name(std::string_view name, Species *census, int *distinct, Overflow &overflow)
{
	// A short name can be in the overflow only once the table is full.
	bool fits = name.size() < LINE_SIZE;
	if (!fits || *distinct == MAX_SPECIES) {
		auto it = overflow.find(name);
		if (it != overflow.end()) {
			it->second++;
			return;
		}
	}
	if (fits) {
		char line[LINE_SIZE];
		std::memcpy(line, name.data(), name.size());
		line[name.size()] = '\0';
		if (tally(line, census, distinct))
			return;
	}
	overflow.emplace(name, 1);
}
