// SPDX-License-Identifier: ISC
// The input buffer of census-sets: read(2) into a block that grows, with
// the byte order mark looked at once, before any row.
#include "sets/block.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>

#include "common/byte_order_mark.h"
#include "common/reading.h"

namespace {

// The smallest block, so that a byte order mark fits whole.
constexpr size_t MIN_BLOCK = 16;

} // namespace

bool refill_table(Table &t)
{
	if (t.capacity == 0 || (t.pos == 0 && t.len == t.capacity)) {
		size_t grown = t.capacity == 0 ? std::max(t.read_size, MIN_BLOCK) : t.capacity * 2;
		auto *block = static_cast<char *>(std::realloc(t.block, grown));
		if (block == nullptr)
			throw std::bad_alloc();
		t.block = block;
		t.capacity = grown;
	}
	keep_unused(t.block, &t.pos, &t.len);
	// On Windows a Ctrl+Z ends the input, as census reads it.
	while (!t.ended && t.len < t.capacity) {
		TextRead got = read_text(t.fd, t.block + t.len, std::min(t.read_size, t.capacity - t.len));
		t.len += got.text;
		t.ended = got.ended;
		t.error = got.error;
	}
	assert(t.pos == 0 && t.len <= t.capacity);
	return t.error == 0;
}

Start open_table(Table &t)
{
	if (!refill_table(t))
		return Start::read_error;
	switch (byte_order_mark({t.block, t.len})) {
	case Mark::utf8:
		t.pos = UTF8_MARK.size();
		break;
	case Mark::utf16:
		return Start::utf16;
	case Mark::none:
	case Mark::partial: // the whole table, too short to be a mark
		break;
	}
	return Start::ok;
}

void close_table(Table &t)
{
	std::free(t.block);
	t.block = nullptr;
}
