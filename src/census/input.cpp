// SPDX-License-Identifier: ISC
// The input: blocks read with read(2) (the refill), and the reader's
// general path, for the lines the kernels leave: one that crosses the
// block's end, one longer than the block (its front spilled), the input's
// last, one that holds a NUL or ends the data set. The line rule is
// input.h's.
#include "census/input.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "common/byte_order_mark.h"
#include "common/reading.h"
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
	keep_unused(at.block, &at.pos, &at.len);
	// Once the output has failed, reading on would be for nothing.
	if (in.tied != nullptr && !flush(*in.tied)) {
		in.ended = true;
		return 0;
	}
	TextRead got = read_text(in.fd, at.block + at.len, in.size - at.len);
	// The end of the text: the next reader of a file starts at it.
	if (got.past > 0)
		seek_back(in.fd, got.past);
	in.past = got.past;
	in.ended = got.ended;
	in.error = got.error;
	at.len += got.text;
	assert(at.len <= in.size);
	return got.text;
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

// Passes over a UTF-8 byte order mark at the very start, a byte at a time
// as the block may hold one: ok, with or without one; utf16 for UTF-16's;
// not_number for the front of a mark that the next byte does not go on.
CountStatus pass_mark(Input &in)
{
	char start[UTF8_MARK.size()];
	for (size_t n = 0;; n++) {
		int c = peek(in);
		if (c == EOF)
			return n == 0 ? CountStatus::ok : CountStatus::not_number;
		start[n] = static_cast<char>(c);
		switch (byte_order_mark({start, n + 1})) {
		case Mark::none:
			return n == 0 ? CountStatus::ok : CountStatus::not_number;
		case Mark::utf16:
			return CountStatus::utf16;
		case Mark::utf8:
			pass(in.at, in.at.pos + 1);
			return CountStatus::ok;
		case Mark::partial:
			pass(in.at, in.at.pos + 1);
			break;
		}
	}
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

CountStatus read_count(Input &in, int *cases)
{
	if (CountStatus mark = pass_mark(in); mark != CountStatus::ok)
		return mark;
	int c = peek(in);
	while (c != EOF && (c == ' ' || (c >= '\t' && c <= '\r'))) {
		pass(in.at, in.at.pos + 1);
		c = peek(in);
	}
	if (c == EOF)
		return CountStatus::missing;
	bool negative = c == '-';
	if (c == '-' || c == '+') {
		pass(in.at, in.at.pos + 1);
		c = peek(in);
	}
	if (c < '0' || c > '9')
		return CountStatus::not_number;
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
		return CountStatus::too_large;
	*cases = static_cast<int>(value);
	return CountStatus::ok;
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
