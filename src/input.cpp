// SPDX-License-Identifier: ISC
// The input: blocks read with read(2), lines split on their breaks.
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "kernels.h"
#include "system.h"

namespace {

// Forgets the breaks before block[from], or all that were found when from
// lies outside the chunk scanned last.
void forget_before(Input &in, size_t from)
{
	if (from < in.base || from > in.end) {
		in.base = in.end = from;
		in.breaks = 0;
		return;
	}
	size_t passed = from - in.base;
	in.breaks &= passed >= 64 ? 0 : ~uint64_t{0} << passed;
}

// Index of the first line feed or NUL in block[from, len), or len.
size_t next_break(Input &in, size_t from)
{
	forget_before(in, from);
	while (in.breaks == 0 && in.end < in.len)
		kernels().scan_chunk(in, in.end);
	return in.breaks != 0 ? in.base + static_cast<size_t>(__builtin_ctzll(in.breaks)) : in.len;
}

// Keeps block[keep, len) at the front of the block and reads what the
// descriptor has into the rest; returns the number of bytes read, 0 at the
// end of input or on a failure.
size_t refill(Input &in, size_t keep)
{
	if (in.ended)
		return 0;
	if (keep > 0) {
		std::memmove(in.block, in.block + keep, in.len - keep);
		in.len -= keep;
		in.pos = in.pos > keep ? in.pos - keep : 0;
		in.base = in.end = in.pos; // the breaks found have moved
		in.breaks = 0;
	}
	// Once the output has failed, reading on would be for nothing.
	if (in.tied != nullptr && !flush(*in.tied)) {
		in.ended = true;
		return 0;
	}
	ptrdiff_t got = read_fd(in.fd, in.block + in.len, in.size - in.len);
	if (got <= 0) {
		in.ended = true;
		in.error = got < 0 ? errno : 0;
		return 0;
	}
	size_t text = text_length(in.block + in.len, static_cast<size_t>(got));
	if (text < static_cast<size_t>(got)) {
		// The end of the text: the next reader of a file starts at it.
		seek_back(in.fd, static_cast<size_t>(got) - text);
		in.ended = true;
	}
	in.len += text;
	return text;
}

// The next byte without taking it, or EOF at the end of input.
int peek(Input &in)
{
	if (in.pos == in.len && refill(in, in.pos) == 0)
		return EOF;
	return static_cast<unsigned char>(in.block[in.pos]);
}

// next_name for any line: one that crosses the block's end, holds a NUL,
// or ends the input.
bool next_any_name(Input &in, std::string_view *name)
{
	in.spill.clear();
	bool spilled = false;
	size_t start = in.pos; // the line's first byte still in the block
	size_t from = in.pos;  // block[start, from) holds no break
	size_t at;
	while ((at = next_break(in, from)) == in.len && !in.ended) {
		if (in.len - start == in.size) { // the block holds only this line
			in.spill.append(in.block + start, in.len - start);
			spilled = true;
			start = in.len;
		}
		in.pos = start;
		from = at - start;
		refill(in, start);
		start = 0;
	}
	if (at == in.len && start == at && !spilled) {
		in.pos = at;
		forget_before(in, in.pos);
		return false;
	}

	bool nul = at < in.len && in.block[at] == '\0';
	bool lf = at < in.len && !nul;
	size_t size = at - start;
	if (spilled)
		in.spill.append(in.block + start, size);
	if (lf) {
		in.pos = at + 1;
	} else if (nul) {
		auto *end = static_cast<const char *>(std::memchr(in.block + at, '\n', in.len - at));
		if (end != nullptr) {
			in.pos = static_cast<size_t>(end - in.block) + 1;
		} else {
			// The rest of the line is read past and not kept.
			if (!spilled)
				in.spill.assign(in.block + start, size);
			spilled = true;
			in.pos = in.len;
			skip_line(in);
		}
	} else {
		in.pos = at;
	}
	*name = spilled ? std::string_view(in.spill) : std::string_view(in.block + start, size);
	if (lf && !name->empty() && name->back() == '\r') {
		name->remove_suffix(1);
		if (spilled)
			in.spill.pop_back();
	}
	if (spilled && name->size() < INPUT_PAD) {
		std::memcpy(in.stash, name->data(), name->size());
		*name = std::string_view(in.stash, name->size());
	}
	forget_before(in, in.pos);
	return true;
}

} // namespace

Count read_count(Input &in, int *cases)
{
	int c = peek(in);
	if (c == 0xff || c == 0xfe) { // UTF-16, as Notepad's "Unicode" and PowerShell 5's > write it
		int want = c == 0xff ? 0xfe : 0xff;
		in.pos++;
		return peek(in) == want ? Count::utf16 : Count::not_number;
	}
	if (c == 0xef) { // a UTF-8 byte order mark, as spreadsheets write it
		const int rest[] = {0xbb, 0xbf};
		for (int want : rest) {
			in.pos++;
			if (peek(in) != want)
				return Count::not_number;
		}
		return Count::byte_order_mark;
	}
	while (c != EOF && (c == ' ' || (c >= '\t' && c <= '\r'))) {
		in.pos++;
		c = peek(in);
	}
	if (c == EOF)
		return Count::missing;
	bool negative = c == '-';
	if (c == '-' || c == '+') {
		in.pos++;
		c = peek(in);
	}
	if (c < '0' || c > '9')
		return Count::not_number;
	// Magnitude of the most negative count; larger ones no longer matter.
	const int64_t limit = int64_t{INT32_MAX} + 1;
	int64_t value = 0;
	for (; c >= '0' && c <= '9'; c = peek(in)) {
		value = std::min(value * 10 + (c - '0'), limit + 1);
		in.pos++;
	}
	forget_before(in, in.pos);
	if (negative)
		value = -value;
	if (value > INT32_MAX || value < INT32_MIN)
		return Count::too_large;
	*cases = static_cast<int>(value);
	return Count::ok;
}

void skip_line(Input &in)
{
	for (;;) {
		auto *lf = static_cast<const char *>(std::memchr(in.block + in.pos, '\n', in.len - in.pos));
		if (lf != nullptr) {
			in.pos = static_cast<size_t>(lf - in.block) + 1;
			break;
		}
		in.pos = in.len;
		if (refill(in, in.pos) == 0)
			break;
	}
	forget_before(in, in.pos);
}

bool next_name(Input &in, std::string_view *name)
{
	Name line;
	if (kernels().next_names(in, &line, 1) == 1) {
		*name = std::string_view(line.bytes, line.size);
		return true;
	}
	return next_any_name(in, name);
}

bool exhausted(const Input &in)
{
	return in.ended && in.pos == in.len;
}

void give_back(Input &in)
{
	if (in.len > in.pos)
		seek_back(in.fd, in.len - in.pos);
}
