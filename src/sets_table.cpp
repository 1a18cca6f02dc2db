// SPDX-License-Identifier: ISC
// The table reader: a row is parsed in place once the block holds it, and
// parsed again from its start when it runs past the block's end.
#include "sets_table.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "system.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The smallest block, so that a byte order mark fits whole.
constexpr size_t LEAST_BLOCK = 16;

// Keeps block[pos, len) at the block's front, growing the block when it is
// full, and reads until it is full or the input ends; false when a read
// fails. On Windows a Ctrl+Z ends the input, as census reads it.
bool refill(Table &t)
{
	if (t.capacity == 0 || (t.pos == 0 && t.len == t.capacity)) {
		size_t grown = t.capacity == 0 ? std::max(t.read_size, LEAST_BLOCK) : t.capacity * 2;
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
	return t.error == 0;
}

// The bytes of a word that equal c, as their high bits: exact up to the
// first one, which is all find_first uses.
uint64_t equal_bytes(uint64_t word, char c)
{
	constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
	uint64_t x = word ^ (ONES * static_cast<unsigned char>(c));
	return (x - ONES) & ~x & HIGH;
}

// The first byte of bytes[from, len) that is a, b or c, or len: eight
// bytes at a time, as fields are short but rows are not.
size_t find_first(const char *bytes, size_t from, size_t len, char a, char b, char c)
{
	size_t k = from;
#if defined(__SSE2__)
	// Sixteen at a time where every x86-64 has the instructions.
	const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
	for (; k + 16 <= len; k += 16) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + k));
		__m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
		if (int mask = _mm_movemask_epi8(hit); mask != 0)
			return k + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
	}
#endif
	for (; k + 8 <= len; k += 8) {
		uint64_t word;
		std::memcpy(&word, bytes + k, 8);
		if constexpr (std::endian::native == std::endian::big)
			word = __builtin_bswap64(word); // the first byte lowest, as the borrows need
		uint64_t hits = equal_bytes(word, a) | equal_bytes(word, b) | equal_bytes(word, c);
		if (hits != 0)
			return k + static_cast<size_t>(std::countr_zero(hits)) / 8;
	}
	while (k < len && bytes[k] != a && bytes[k] != b && bytes[k] != c)
		k++;
	return k;
}

// The first byte at or after from that ends an unquoted field, or len.
size_t field_end(const Table &t, size_t from)
{
	char delimiter = t.delimiter != '\0' ? t.delimiter : '\n';
	return find_first(t.block, from, t.len, delimiter, '\n', '\r');
}

// How a parse of the row at t.pos went.
enum class Parse { complete, need_more, unterminated, more_fields };

// The line breaks in bytes, a CR LF counted once; most quoted fields have none.
uint64_t breaks_in(const char *bytes, size_t size)
{
	uint64_t n = 0;
	for (size_t k = find_first(bytes, 0, size, '\n', '\r', '\r'); k < size;
		k = find_first(bytes, k + 1, size, '\n', '\r', '\r'))
		n += bytes[k] == '\n' || k + 1 == size || bytes[k + 1] != '\n';
	return n;
}

// Finds the quote that closes a quoted field whose text begins at
// block[from]: complete with *close at it, and *doubled when the text
// holds a doubled quote.
Parse closing_quote(const Table &t, size_t from, size_t *close, bool *doubled)
{
	const char *b = t.block;
	for (size_t k = from;;) {
		const auto *hit = static_cast<const char *>(std::memchr(b + k, '"', t.len - k));
		if (hit == nullptr)
			return t.ended ? Parse::unterminated : Parse::need_more;
		k = static_cast<size_t>(hit - b);
		if (k + 1 == t.len && !t.ended)
			return Parse::need_more; // it may be the first of two
		if (k + 1 < t.len && b[k + 1] == '"') {
			*doubled = true;
			k += 2;
			continue;
		}
		*close = k;
		return Parse::complete;
	}
}

// Passes the rest of a row from block[p], fields no one keeps, reading
// only their quotes and line breaks.
Parse skip_row(const Table &t, size_t p, size_t *next, uint64_t *breaks)
{
	const char *b = t.block;
	size_t len = t.len, start = p; // a field begins at start
	char quote = t.quotes ? '"' : '\n';
	for (;;) {
		size_t k = find_first(b, p, len, quote, '\n', '\r');
		if (k == len) {
			if (!t.ended)
				return Parse::need_more;
			*next = len;
			return Parse::complete;
		}
		if (b[k] == '"') {
			// Quoting only where a field begins: elsewhere it is a byte.
			if (k != start && b[k - 1] != t.delimiter) {
				p = k + 1;
				continue;
			}
			size_t close = 0;
			bool doubled = false;
			if (Parse got = closing_quote(t, k + 1, &close, &doubled); got != Parse::complete)
				return got;
			*breaks += breaks_in(b + k + 1, close - k - 1);
			p = close + 1;
			continue;
		}
		if (b[k] == '\r') {
			if (k + 1 == len && !t.ended)
				return Parse::need_more;
			k += k + 1 < len && b[k + 1] == '\n';
		}
		*next = k + 1;
		return Parse::complete;
	}
}

// Parses the row at t.pos. Complete: the row ends before *next, and
// *breaks line breaks stood inside its quotes.
Parse parse_row(const Table &t, const RowShape &shape, RowCells &out, size_t *next, uint64_t *breaks)
{
	const char *b = t.block;
	size_t p = t.pos, len = t.len;
	for (Cell &cell : out.cells)
		cell = Cell{};
	*breaks = 0;
	out.fields = 0;
	if (b[p] == '\n' || b[p] == '\r') { // a blank line
		if (b[p] == '\r' && p + 1 == len && !t.ended)
			return Parse::need_more;
		p += b[p] == '\r' && p + 1 < len && b[p + 1] == '\n' ? 2 : 1;
		*next = p;
		return Parse::complete;
	}
	for (size_t field = 0;; field++) {
		if (!shape.all && field >= shape.slot_of.size()) {
			out.fields = field + 1; // at least: the rest are not counted
			return skip_row(t, p, next, breaks);
		}
		int slot = -1;
		if (shape.all) {
			slot = static_cast<int>(field);
			// Growing moves the scratch that earlier cells lie in: the row
			// is parsed again.
			if (field >= out.cells.size()) {
				out.cells.resize(std::max<size_t>(16, 2 * field));
				out.scratch.resize(out.cells.size());
				return Parse::more_fields;
			}
		} else if (field < shape.slot_of.size())
			slot = shape.slot_of[field];
		Cell cell{b + p, 0, false};
		if (t.quotes && p < len && b[p] == '"') {
			size_t from = p + 1, close = 0;
			bool doubled = false;
			if (Parse got = closing_quote(t, from, &close, &doubled); got != Parse::complete)
				return got;
			uint64_t inside = breaks_in(b + from, close - from);
			*breaks += inside;
			// Bytes between the closing quote and the field's end are kept
			// after its text, as spreadsheets read them.
			size_t tail = close + 1, end = field_end(t, tail);
			if (end == len && !t.ended)
				return Parse::need_more;
			if (slot >= 0) {
				if (!doubled && end == tail)
					cell = Cell{b + from, close - from, inside > 0};
				else {
					std::string &s = out.scratch[static_cast<size_t>(slot)];
					s.clear();
					for (size_t k = from; k < close; k++) {
						s.push_back(b[k]);
						k += b[k] == '"'; // the second of a doubled quote
					}
					s.append(b + tail, end - tail);
					cell = Cell{s.data(), s.size(), inside > 0};
				}
			}
			p = end;
		} else {
			size_t end = field_end(t, p);
			if (end == len && !t.ended)
				return Parse::need_more;
			cell.size = end - p;
			p = end;
		}
		if (slot >= 0)
			out.cells[static_cast<size_t>(slot)] = cell;
		if (p < len && b[p] == t.delimiter && t.delimiter != '\0') {
			p++;
			continue;
		}
		out.fields = field + 1;
		if (p < len && b[p] == '\r') {
			if (p + 1 == len && !t.ended)
				return Parse::need_more;
			p++;
			if (p < len && b[p] == '\n')
				p++;
		} else if (p < len)
			p++;
		*next = p;
		return Parse::complete;
	}
}

} // namespace

Start start_table(Table &t)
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

char find_delimiter(Table &t)
{
	for (;;) {
		size_t seen[sizeof DELIMITERS] = {};
		bool quoted = false;
		size_t k = t.pos, begin = t.pos; // the header begins past the blank lines, as next_row reads them
		for (; k < t.len; k++) {
			char c = t.block[k];
			// Quotes as the rows are read: one opens only where a field
			// begins, and a doubled one inside is text.
			if (quoted && c == '"') {
				if (k + 1 == t.len && !t.ended) {
					k = t.len; // it may be the first of two: read on
					break;
				}
				if (k + 1 < t.len && t.block[k + 1] == '"')
					k++;
				else
					quoted = false;
			} else if (quoted)
				continue;
			else if (c == '"' && t.quotes &&
				(k == begin || std::memchr(DELIMITERS, t.block[k - 1], sizeof DELIMITERS) != nullptr))
				quoted = true;
			else if (c == '\n' || c == '\r') {
				if (k != begin)
					break;
				begin = k + 1;
			} else
				for (size_t d = 0; d < sizeof DELIMITERS; d++)
					seen[d] += c == DELIMITERS[d];
		}
		if (k == t.len && !t.ended) {
			if (!refill(t))
				return ',';
			continue;
		}
		size_t best = 0;
		for (size_t d = 1; d < sizeof DELIMITERS; d++)
			if (seen[d] > seen[best])
				best = d;
		return DELIMITERS[best];
	}
}

Row next_row(Table &t, const RowShape &shape, RowCells &cells)
{
	for (;;) {
		if (t.pos == t.len) {
			if (t.ended)
				return t.error != 0 ? Row::read_error : Row::end;
			if (!refill(t))
				return Row::read_error;
			continue;
		}
		size_t next = 0;
		uint64_t breaks = 0;
		switch (parse_row(t, shape, cells, &next, &breaks)) {
		case Parse::complete:
			t.row++;
			t.row_line = t.line;
			t.line += breaks + 1;
			t.pos = next;
			return cells.fields == 0 ? Row::blank : Row::row;
		case Parse::unterminated:
			t.row++;
			t.row_line = t.line;
			return Row::unterminated;
		case Parse::need_more:
			if (!refill(t))
				return Row::read_error;
			break;
		case Parse::more_fields:
			break;
		}
	}
}

void close_table(Table &t)
{
	std::free(t.block);
	t.block = nullptr;
}
