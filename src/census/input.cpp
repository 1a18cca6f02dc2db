// SPDX-License-Identifier: ISC
// The input: blocks read with read(2) (the refill), and the reader's
// general path, for the lines the kernels leave: one that crosses the
// block's end, one longer than the block (its front spilled), the input's
// last, one that holds a NUL or ends the data set. The line rule is
// line_rule.h's.
#include "census/input.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "census/kernels/line_rule.h"
#include "common/system.h"

namespace {

// Moves the bytes not used yet, block[pos, len), to the block's front and
// reads what the descriptor has into the rest; returns the number of bytes
// read, 0 at the end of input or on a failure.
size_t refill(Input &in)
{
	if (in.ended)
		return 0;
	Cursor &at = in.at;
	if (at.pos > 0) {
		std::memmove(at.block, at.block + at.pos, at.len - at.pos);
		at.len -= at.pos;
		at.pos = 0;
	}
	// Once the output has failed, reading on would be for nothing.
	if (in.tied != nullptr && !flush(*in.tied)) {
		in.ended = true;
		return 0;
	}
	ptrdiff_t got = read_fd(in.fd, at.block + at.len, in.size - at.len);
	if (got <= 0) {
		in.ended = true;
		in.error = got < 0 ? errno : 0;
		return 0;
	}
	size_t text = text_length(at.block + at.len, static_cast<size_t>(got));
	if (text < static_cast<size_t>(got)) {
		// The end of the text: the next reader of a file starts at it.
		seek_back(in.fd, static_cast<size_t>(got) - text);
		in.ended = true;
	}
	at.len += text;
	assert(at.len <= in.size);
	return text;
}

// The index of the first line feed or NUL in block[from, len), or len.
// The lines of the general path are rare: they need no vectors of their own.
size_t break_in(const Cursor &at, size_t from)
{
	const char *p = at.block + from;
	size_t n = at.len - from;
	const auto *lf = static_cast<const char *>(std::memchr(p, '\n', n));
	size_t before = lf != nullptr ? static_cast<size_t>(lf - p) : n;
	const auto *nul = static_cast<const char *>(std::memchr(p, '\0', before));
	return from + (nul != nullptr ? static_cast<size_t>(nul - p) : before);
}

// The index of the first break of the line at pos, refilling the block
// until it holds one, or len once the input has ended. While the line
// fills the block, its bytes are spilled, appended to spill: none of them
// is a break.
size_t first_break(Input &in)
{
	Cursor &at = in.at;
	size_t from = at.pos; // block[pos, from) holds no break
	for (;;) {
		size_t brk = break_in(at, from);
		if (brk < at.len || in.ended)
			return brk;
		if (at.len - at.pos == in.size) {
			in.spill.append(at.block + at.pos, at.len - at.pos);
			pass(at, at.len);
		}
		from = at.len - at.pos; // where the scan goes on once the refill has moved the bytes
		refill(in);
	}
}

// The next byte without taking it, or EOF at the end of input.
int peek(Input &in)
{
	if (in.at.pos == in.at.len && refill(in) == 0)
		return EOF;
	return static_cast<unsigned char>(in.at.block[in.at.pos]);
}

} // namespace

bool next_name(Input &in, std::string_view *name)
{
	Cursor &at = in.at;
	in.spill.clear();
	size_t brk = first_break(in);
	bool spilled = !in.spill.empty();
	if (brk == at.len && brk == at.pos && !spilled)
		return false; // the input ended before any byte
	bool lf = brk < at.len && at.block[brk] == '\n';
	bool nul = brk < at.len && !lf;
	// After a NUL the line goes on to its line feed, which skip_line may
	// refill the block to find: its name is kept in spill first.
	if (spilled || nul) {
		in.spill.append(at.block + at.pos, brk - at.pos);
		spilled = true;
	}
	const char *line = spilled ? in.spill.data() : at.block + at.pos;
	size_t size = name_size(line, spilled ? in.spill.size() : brk - at.pos, lf);
	pass(at, lf ? brk + 1 : brk);
	if (nul)
		skip_line(in);
	if (!spilled) {
		*name = std::string_view(line, size);
		return true;
	}
	in.spill.resize(size);
	*name = in.spill;
	return true;
}

Count read_count(Input &in, int *cases)
{
	int c = peek(in);
	if (c == 0xff || c == 0xfe) { // UTF-16, as Notepad's "Unicode" and PowerShell 5's > write it
		int want = c == 0xff ? 0xfe : 0xff;
		pass(in.at, in.at.pos + 1);
		return peek(in) == want ? Count::utf16 : Count::not_number;
	}
	if (c == 0xef) { // a UTF-8 byte order mark, as PowerShell 5 and spreadsheets write it: passed over
		const int rest[] = {0xbb, 0xbf};
		for (int want : rest) {
			pass(in.at, in.at.pos + 1);
			if (peek(in) != want)
				return Count::not_number;
		}
		pass(in.at, in.at.pos + 1);
		c = peek(in);
	}
	while (c != EOF && (c == ' ' || (c >= '\t' && c <= '\r'))) {
		pass(in.at, in.at.pos + 1);
		c = peek(in);
	}
	if (c == EOF)
		return Count::missing;
	bool negative = c == '-';
	if (c == '-' || c == '+') {
		pass(in.at, in.at.pos + 1);
		c = peek(in);
	}
	if (c < '0' || c > '9')
		return Count::not_number;
	// Magnitude of the most negative count; larger ones no longer matter.
	const int64_t limit = int64_t{INT32_MAX} + 1;
	int64_t value = 0;
	for (; c >= '0' && c <= '9'; c = peek(in)) {
		value = std::min(value * 10 + (c - '0'), limit + 1);
		pass(in.at, in.at.pos + 1);
	}
	if (negative)
		value = -value;
	if (value > INT32_MAX || value < INT32_MIN)
		return Count::too_large;
	*cases = static_cast<int>(value);
	return Count::ok;
}

bool skip_line(Input &in)
{
	Cursor &at = in.at;
	bool text = false;
	for (;;) {
		const char *from = at.block + at.pos;
		const auto *lf = static_cast<const char *>(std::memchr(from, '\n', at.len - at.pos));
		const char *end = lf != nullptr ? lf : at.block + at.len;
		text = text || std::any_of(from, end, [](char c) { return c != ' ' && (c < '\t' || c > '\r'); });
		if (lf != nullptr) {
			pass(at, static_cast<size_t>(lf - at.block) + 1);
			return text;
		}
		pass(at, at.len);
		if (refill(in) == 0)
			return text;
	}
}

bool exhausted(const Input &in)
{
	return in.ended && in.at.pos == in.at.len;
}

void return_unread(Input &in)
{
	if (in.at.len > in.at.pos)
		seek_back(in.fd, in.at.len - in.at.pos);
}
