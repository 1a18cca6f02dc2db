// SPDX-License-Identifier: ISC
// The report of a data set: each name with its share, in byte order.
#include "census/report.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "census/share.h"
#include "common/system.h"

namespace {

// Bytes reserved for a report line from where its name ends, or for the
// whole line of a name shorter than LINE_SIZE: KEY_READ bytes of the name,
// the space, the share and the line end.
constexpr size_t LINE_RESERVED = KEY_READ + 1 + SHARE_TEXT_SIZE + LINE_END.size();

// Ends a report line whose first size bytes are in line, in bytes reserved
// for it: the space, the share and the line end, straight into the block.
void end_line(Output &out, char *line, size_t size, int64_t tally, const Total &total)
{
	line[size++] = ' ';
	size += share_text(tally, total, line + size);
	std::memcpy(line + size, LINE_END.data(), LINE_END.size());
	commit(out, size + LINE_END.size());
}

// Writes the report line of a name.
void print_line(Output &out, std::string_view name, int64_t tally, const Total &total)
{
	if (fits_table(name.size())) {
		char *line = reserve(out, LINE_RESERVED);
		std::memcpy(line, name.data(), name.size());
		end_line(out, line, name.size(), tally, total);
	} else {
		put(out, name.data(), name.size());
		end_line(out, reserve(out, LINE_RESERVED), 0, tally, total);
	}
}

// Writes the report line of a table record, whose name is size bytes: the
// KEY_READ bytes from the name on, all within the record, go out in one
// fixed copy, and the rest of the line over those past the name.
void print_record(Output &out, const Species &record, size_t size, const Total &total)
{
	char *line = reserve(out, LINE_RESERVED);
	std::memcpy(line, reinterpret_cast<const char *>(&record) + offsetof(Species, species_name), KEY_READ);
	end_line(out, line, size, record.tally, total);
}

} // namespace

void report(Output &out, Census *census, int distinct, Overflow &overflow, int64_t lines)
{
	Total total = total_of(lines);
	const Species *species = census->species;
	uint16_t order[MAX_SPECIES];
	sort_records(species, distinct, order);

	// The two lists merged; no name is in both. The records that come
	// before each overflow name go first; those after the last, at the end.
	int i = 0;
	auto records_before = [&](const std::string_view *name) {
		for (; i < distinct; i++) {
			const Species &record = species[order[i]];
			std::string_view record_name = species_name_of(record);
			if (name != nullptr && byte_order(record_name, *name) > 0)
				return;
			print_record(out, record, record_name.size(), total);
		}
	};
	for_each_in_byte_order(overflow, [&](std::string_view name, int64_t tally) {
		records_before(&name);
		print_line(out, name, tally, total);
	});
	records_before(nullptr);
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
