// SPDX-License-Identifier: ISC
// The report of a data set: each name with its share, in byte order.
#include "report.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "share.h"
#include "system.h"

namespace {

// An overflow entry for sorting, with the first sixteen bytes of its name,
// zero padded, as two big-endian numbers: most comparisons end there,
// without a trip to the name itself.
struct Ranked {
	uint64_t head[2];
	uint32_t ref;
};

// The ranking of one overflow entry.
Ranked ranked(const Overflow &overflow, uint32_t ref)
{
	std::string_view name = name_of(overflow, entry_at(overflow.arena, ref));
	Ranked r{{0, 0}, ref};
	for (size_t i = 0; i < 16; i++) {
		unsigned byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
		r.head[i / 8] = r.head[i / 8] << 8 | byte;
	}
	return r;
}

// The overflow's entries in byte order. Heads that differ order their
// names as byte_order does, since names hold no NUL; equal heads leave it
// to byte_order.
std::vector<Ranked> sorted_entries(const Overflow &overflow)
{
	std::vector<Ranked> rest;
	rest.reserve(overflow.count);
	for (uint32_t ref = first_entry(overflow); ref != 0; ref = next_entry(overflow, ref))
		rest.push_back(ranked(overflow, ref));
	auto name = [&overflow](const Ranked &r) { return name_of(overflow, entry_at(overflow.arena, r.ref)); };
	std::sort(rest.begin(), rest.end(), [&name](const Ranked &a, const Ranked &b) {
		if (a.head[0] != b.head[0])
			return a.head[0] < b.head[0];
		if (a.head[1] != b.head[1])
			return a.head[1] < b.head[1];
		return byte_order(name(a), name(b)) < 0;
	});
	return rest;
}

// Writes one report line: the name, a space and its share.
void print_line(Output &out, std::string_view name, int64_t tally, int64_t total)
{
	char line[LINE_SIZE + SHARE_TEXT_SIZE + LINE_END.size()];
	size_t size = 0;
	if (name.size() < LINE_SIZE) {
		std::memcpy(line, name.data(), name.size());
		size = name.size();
	} else {
		put(out, name.data(), name.size());
	}
	line[size++] = ' ';
	size += share_text(tally, total, line + size);
	std::memcpy(line + size, LINE_END.data(), LINE_END.size());
	put(out, line, size + LINE_END.size());
}

} // namespace

void report(Output &out, Census *census, int distinct, Overflow &overflow, int64_t total)
{
	Species *species = census->species;
	std::qsort(species, static_cast<size_t>(distinct), sizeof(Species), compare);
	drop_slots(overflow); // counting is done: their room goes to the sort
	std::vector<Ranked> rest = sorted_entries(overflow);

	int i = 0;
	size_t j = 0;
	while (i < distinct || j < rest.size()) {
		std::string_view name = i < distinct ? species[i].species_name : std::string_view();
		std::string_view other = j < rest.size() ? name_of(overflow, entry_at(overflow.arena, rest[j].ref)) : name;
		if (j == rest.size() || (i < distinct && byte_order(name, other) < 0)) {
			print_line(out, name, species[i].tally, total);
			i++;
		} else {
			print_line(out, other, entry_at(overflow.arena, rest[j].ref)->tally, total);
			j++;
		}
	}
}

void separators(Output &out, int64_t count)
{
	constexpr size_t LINES = 2048;
	char block[LINES * LINE_END.size()];
	for (size_t i = 0; i < LINES; i++)
		std::memcpy(block + i * LINE_END.size(), LINE_END.data(), LINE_END.size());
	while (count > 0 && out.error == 0) {
		size_t n = static_cast<size_t>(std::min<int64_t>(count, LINES));
		put(out, block, n * LINE_END.size());
		count -= static_cast<int64_t>(n);
	}
}
