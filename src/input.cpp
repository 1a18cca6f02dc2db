// SPDX-License-Identifier: ISC
// The input: blocks read with read(2), lines split on their breaks.
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "system.h"

namespace {

// Index of the first line feed or NUL in block[from, len), or len. The
// lines the reader takes itself are rare: they need no vectors of their own.
size_t next_break(const Cursor &at, size_t from)
{
	const char *p = at.block + from;
	size_t n = at.len - from;
	const auto *lf = static_cast<const char *>(std::memchr(p, '\n', n));
	size_t before = lf != nullptr ? static_cast<size_t>(lf - p) : n;
	const auto *nul = static_cast<const char *>(std::memchr(p, '\0', before));
	return from + (nul != nullptr ? static_cast<size_t>(nul - p) : before);
}

// Keeps block[keep, len) at the front of the block and reads what the
// descriptor has into the rest; returns the number of bytes read, 0 at the
// end of input or on a failure.
size_t refill(Input &in, size_t keep)
{
	if (in.ended)
		return 0;
	if (keep > 0) {
		std::memmove(in.at.block, in.at.block + keep, in.at.len - keep);
		in.at.len -= keep;
		restart_at(in.at, in.at.pos > keep ? in.at.pos - keep : 0); // the breaks found have moved
	}
	// Once the output has failed, reading on would be for nothing.
	if (in.tied != nullptr && !flush(*in.tied)) {
		in.ended = true;
		return 0;
	}
	ptrdiff_t got = read_fd(in.fd, in.at.block + in.at.len, in.size - in.at.len);
	if (got <= 0) {
		in.ended = true;
		in.error = got < 0 ? errno : 0;
		return 0;
	}
	size_t text = text_length(in.at.block + in.at.len, static_cast<size_t>(got));
	if (text < static_cast<size_t>(got)) {
		// The end of the text: the next reader of a file starts at it.
		seek_back(in.fd, static_cast<size_t>(got) - text);
		in.ended = true;
	}
	in.at.len += text;
	return text;
}

// The next byte without taking it, or EOF at the end of input.
int peek(Input &in)
{
	if (in.at.pos == in.at.len && refill(in, in.at.pos) == 0)
		return EOF;
	return static_cast<unsigned char>(in.at.block[in.at.pos]);
}

} // namespace

bool next_name(Input &in, std::string_view *name)
{
	in.spill.clear();
	bool spilled = false;
	size_t start = in.at.pos; // the line's first byte still in the block
	size_t from = in.at.pos;  // block[start, from) holds no break
	size_t at;
	while ((at = next_break(in.at, from)) == in.at.len && !in.ended) {
		if (in.at.len - start == in.size) { // the block holds only this line
			in.spill.append(in.at.block + start, in.at.len - start);
			spilled = true;
			start = in.at.len;
		}
		in.at.pos = start;
		from = at - start;
		refill(in, start);
		start = 0;
	}
	if (at == in.at.len && start == at && !spilled) {
		in.at.pos = at;
		restart_at(in.at, in.at.pos);
		return false;
	}

	bool nul = at < in.at.len && in.at.block[at] == '\0';
	bool lf = at < in.at.len && !nul;
	size_t size = at - start;
	if (spilled)
		in.spill.append(in.at.block + start, size);
	if (lf) {
		in.at.pos = at + 1;
	} else if (nul) {
		auto *end = static_cast<const char *>(std::memchr(in.at.block + at, '\n', in.at.len - at));
		if (end != nullptr) {
			in.at.pos = static_cast<size_t>(end - in.at.block) + 1;
		} else {
			// The rest of the line is read past and not kept.
			if (!spilled)
				in.spill.assign(in.at.block + start, size);
			spilled = true;
			in.at.pos = in.at.len;
			skip_line(in);
		}
	} else {
		in.at.pos = at;
	}
	*name = spilled ? std::string_view(in.spill) : std::string_view(in.at.block + start, size);
	if (lf && !name->empty() && name->back() == '\r') {
		name->remove_suffix(1);
		if (spilled)
			in.spill.pop_back();
	}
	if (spilled && name->size() < INPUT_PAD) {
		std::memcpy(in.stash, name->data(), name->size());
		*name = std::string_view(in.stash, name->size());
	}
	restart_at(in.at, in.at.pos);
	return true;
}

Count read_count(Input &in, int *cases)
{
	int c = peek(in);
	if (c == 0xff || c == 0xfe) { // UTF-16, as Notepad's "Unicode" and PowerShell 5's > write it
		int want = c == 0xff ? 0xfe : 0xff;
		in.at.pos++;
		return peek(in) == want ? Count::utf16 : Count::not_number;
	}
	if (c == 0xef) { // a UTF-8 byte order mark, as PowerShell 5 and spreadsheets write it: passed over
		const int rest[] = {0xbb, 0xbf};
		for (int want : rest) {
			in.at.pos++;
			if (peek(in) != want)
				return Count::not_number;
		}
		in.at.pos++;
		c = peek(in);
	}
	while (c != EOF && (c == ' ' || (c >= '\t' && c <= '\r'))) {
		in.at.pos++;
		c = peek(in);
	}
	if (c == EOF)
		return Count::missing;
	bool negative = c == '-';
	if (c == '-' || c == '+') {
		in.at.pos++;
		c = peek(in);
	}
	if (c < '0' || c > '9')
		return Count::not_number;
	// Magnitude of the most negative count; larger ones no longer matter.
	const int64_t limit = int64_t{INT32_MAX} + 1;
	int64_t value = 0;
	for (; c >= '0' && c <= '9'; c = peek(in)) {
		value = std::min(value * 10 + (c - '0'), limit + 1);
		in.at.pos++;
	}
	restart_at(in.at, in.at.pos);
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
		auto *lf = static_cast<const char *>(std::memchr(in.at.block + in.at.pos, '\n', in.at.len - in.at.pos));
		if (lf != nullptr) {
			in.at.pos = static_cast<size_t>(lf - in.at.block) + 1;
			break;
		}
		in.at.pos = in.at.len;
		if (refill(in, in.at.pos) == 0)
			break;
	}
	restart_at(in.at, in.at.pos);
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
