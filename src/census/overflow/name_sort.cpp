// SPDX-License-Identifier: ISC
// The byte-order sort of the arena's names: windows of twenty bytes
// compared as numbers, and runs of equal windows sorted on from the first
// byte their names do not all share.
#include "census/overflow/name_sort.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/bytes.h"

namespace {

constexpr size_t WINDOW = 20; // bytes of a name that a SortEntry holds

static_assert(sizeof(SortEntry) == 24, "the sort's memory for a name does not grow with its window");

// Sets r's window to bytes [depth, depth + WINDOW) of name, zero padded:
// read in place when the name holds them all.
void load_window(SortEntry &r, std::string_view name, size_t depth)
{
	char padded[WINDOW] = {};
	const char *bytes = padded;
	if (name.size() >= depth + WINDOW)
		bytes = name.data() + depth;
	else if (name.size() > depth)
		std::memcpy(padded, name.data() + depth, name.size() - depth);
	r.head[0] = big_endian_word(bytes);
	r.head[1] = big_endian_word(bytes + 8);
	r.tail = static_cast<uint32_t>(big_endian_word(bytes + WINDOW - 8)); // its last four bytes
}

// The windows from depth of n entries, whose names lie anywhere in the
// arena: each is fetched some entries ahead.
void load_windows(const Arena &arena, SortEntry *order, size_t n, size_t depth)
{
	for (size_t i = 0; i < n; i++) {
		if (i + PREFETCH_DISTANCE < n) {
			const Entry *ahead = entry_at(arena, order[i + PREFETCH_DISTANCE].ref);
			__builtin_prefetch(ahead);
			if (depth <= ARENA_NAME_MAX) // the name's bytes from depth, when they are in the arena
				__builtin_prefetch(reinterpret_cast<const char *>(ahead + 1) + depth);
		}
		load_window(order[i], entry_name(arena, entry_at(arena, order[i].ref)), depth);
	}
}

// Equal windows leave their names' order to the bytes past them.
bool same_window(const SortEntry &a, const SortEntry &b)
{
	return a.head[0] == b.head[0] && a.head[1] == b.head[1] && a.tail == b.tail;
}

// Byte order of two windows: their big-endian numbers compare as their
// bytes do.
bool window_before(const SortEntry &a, const SortEntry &b)
{
	if (a.head[0] != b.head[0])
		return a.head[0] < b.head[0];
	if (a.head[1] != b.head[1])
		return a.head[1] < b.head[1];
	return a.tail < b.tail;
}

// The bytes that the names of n entries share from their start, knowing
// that they share the first known.
size_t shared_prefix(const Arena &arena, const SortEntry *order, size_t n, size_t known)
{
	std::string_view first = entry_name(arena, entry_at(arena, order[0].ref));
	size_t shared = first.size();
	for (size_t i = 1; i < n && shared > known; i++) {
		std::string_view name = entry_name(arena, entry_at(arena, order[i].ref));
		size_t most = std::min(shared, name.size());
		if (std::memcmp(first.data() + known, name.data() + known, most - known) == 0)
			shared = most;
		else
			shared = static_cast<size_t>(std::mismatch(first.begin() + known, first.begin() + most,
								   name.begin() + known).first - first.begin());
	}
	return shared;
}

// Sorts n entries, whose names share their first depth bytes and whose
// windows from there are loaded, into byte order. Windows that differ
// order their names as byte order does, since names hold no NUL; a run of
// equal windows is sorted on from the first byte its names do not all
// share, in one pass over them, however long the prefix they share. The
// biggest run is sorted here and the others by a call each, so that the
// calls nest at most log2 n deep.
void sort_from(const Arena &arena, SortEntry *order, size_t n, size_t depth)
{
	while (n > 1) {
		if (std::all_of(order + 1, order + n, [order](const SortEntry &r) { return same_window(r, *order); })) {
			if ((order->tail & 0xff) == 0) // the names end in the window: they are one
				return;
			depth = shared_prefix(arena, order, n, depth + WINDOW);
			load_windows(arena, order, n, depth);
			continue;
		}
		std::sort(order, order + n, window_before);
		auto sort_on = [&arena, depth](SortEntry *run, size_t size) {
			if (size > 1) {
				load_windows(arena, run, size, depth + WINDOW);
				sort_from(arena, run, size, depth + WINDOW);
			}
		};
		SortEntry *biggest = nullptr;
		size_t biggest_size = 1;
		for (SortEntry *run = order, *end = order + n; run < end;) {
			SortEntry *after = run + 1;
			while (after < end && same_window(*after, *run))
				after++;
			size_t size = static_cast<size_t>(after - run);
			if (size > biggest_size) {
				sort_on(biggest, biggest_size);
				biggest = run;
				biggest_size = size;
			} else {
				sort_on(run, size);
			}
			run = after;
		}
		if (biggest == nullptr)
			return;
		order = biggest;
		n = biggest_size;
		depth += WINDOW;
		load_windows(arena, order, n, depth);
	}
}

} // namespace

std::vector<SortEntry> sort_by_name(const Arena &arena)
{
	std::vector<SortEntry> order;
	order.reserve(arena.entries);
	for_each_entry(arena, [&](uint32_t ref, const Entry *entry) {
		SortEntry r{{0, 0}, 0, ref};
		load_window(r, entry_name(arena, entry), 0);
		order.push_back(r);
	});
	sort_from(arena, order.data(), order.size(), 0);
	return order;
}
