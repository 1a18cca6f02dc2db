// The overflow tally: names past the fixed table's limits.
#include "overflow.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Every rehash walks all the overflow's nodes, a cache miss each. While the
// overflow is small its buckets grow eight-fold ahead of need, so that few
// walks happen; past 2^17 names it grows as the map would by itself, and the
// buckets this adds stay below 8 MB.
void make_room(Overflow &overflow)
{
	auto &names = overflow.names;
	bool full = static_cast<float>(names.size() + 1) > static_cast<float>(names.bucket_count()) * names.max_load_factor();
	if (full && names.size() < (size_t{1} << 17))
		names.reserve(std::max<size_t>(1024, 8 * names.size()));
}

} // namespace

void empty(Overflow &overflow)
{
	overflow.adopted.clear();
	if (overflow.names.empty())
		return;
	{
		decltype(overflow.names) spent(&overflow.arena);
		spent.swap(overflow.names);
	}
	overflow.arena.release();
}

void count_name(std::string_view name, Census *census, int *distinct, Overflow &overflow, std::string *owner)
{
	// A short name can be in the overflow only once the table is full.
	bool fits = name.size() < LINE_SIZE;
	if (!fits || *distinct == MAX_SPECIES) {
		auto it = overflow.names.find(name);
		if (it != overflow.names.end()) {
			it->second++;
			return;
		}
	}
	if (fits && tally_sized(name.data(), name.size(), census, distinct))
		return;
	make_room(overflow);
	if (owner != nullptr && owner->data() == name.data() && owner->size() == name.size()) {
		overflow.adopted.push_back(std::move(*owner));
		overflow.names.emplace(overflow.adopted.back(), 1);
		return;
	}
	auto *copy = static_cast<char *>(overflow.arena.allocate(name.size(), 1));
	std::memcpy(copy, name.data(), name.size());
	overflow.names.emplace(std::string_view(copy, name.size()), 1);
}
