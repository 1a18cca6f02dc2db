// SPDX-License-Identifier: ISC
// The input buffer of census-sets: read(2) into a block that grows, with
// the byte order mark looked at once, before any row.
#include "sets/block.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/system.h"

namespace {

// The smallest block, so that a byte order mark fits whole.
constexpr size_t MIN_BLOCK = 16;

} // namespace

// On Windows a Ctrl+Z ends the input, as census reads it.
bool refill(Table &t)
{
	if (t.capacity == 0 || (t.pos == 0 && t.len == t.capacity)) {
		size_t grown = t.capacity == 0 ? std::max(t.read_size, MIN_BLOCK) : t.capacity * 2;
		auto *block = static_cast<char *>(std::realloc(t.block, grown));
		if (block == nullptr)
			throw std::bad_alloc();
		t.block = block;
		t.capacity = grown;
	}
	if (t.pos > 0) {
		std::memmove(t.block, t.block + t.pos, t.len - t.pos);
		t.len -= t.pos;
		t.pos = 0;
	}
	while (!t.ended && t.len < t.capacity) {
		ptrdiff_t got = read_fd(t.fd, t.block + t.len, std::min(t.read_size, t.capacity - t.len));
		if (got <= 0) {
			t.ended = true;
			t.error = got < 0 ? errno : 0;
			break;
		}
		size_t text = text_length(t.block + t.len, static_cast<size_t>(got));
		t.len += text;
		if (text < static_cast<size_t>(got))
			t.ended = true;
	}
	assert(t.pos == 0 && t.len <= t.capacity);
	return t.error == 0;
}

Start open_table(Table &t)
{
	if (!refill(t))
		return Start::read_error;
	const char *b = t.block;
	if (t.len >= 3 && std::memcmp(b, "\xef\xbb\xbf", 3) == 0)
		t.pos = 3;
	else if (t.len >= 2 && (std::memcmp(b, "\xff\xfe", 2) == 0 || std::memcmp(b, "\xfe\xff", 2) == 0))
		return Start::utf16;
	return Start::ok;
}

void close_table(Table &t)
{
	std::free(t.block);
	t.block = nullptr;
}
