// SPDX-License-Identifier: ISC
// The row reader: a row is parsed in place once the block holds it, and
// parsed again from its start when it runs past the block's end.
#include "sets/table.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "sets/block.h"
#include "sets/scan.h"

namespace {

// The first byte at or after from that ends an unquoted field, or len.
size_t field_end(const Table &t, size_t from)
{
	char delimiter = t.delimiter != '\0' ? t.delimiter : '\n';
	return memchr3(t.block, from, t.len, delimiter, '\n', '\r');
}

// How a parse of the row at t.pos went: need_more when the block ends
// inside it, more_fields when the header outgrew the cells and is parsed
// again.
enum class Parse { complete, need_more, unterminated, more_fields };

// The line breaks in bytes, a CR LF counted once; most quoted fields have none.
uint64_t count_line_breaks(const char *bytes, size_t size)
{
	uint64_t n = 0;
	for (size_t k = memchr3(bytes, 0, size, '\n', '\r', '\r'); k < size;
		k = memchr3(bytes, k + 1, size, '\n', '\r', '\r'))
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
Parse skip_rest_of_row(const Table &t, size_t p, size_t *next, uint64_t *breaks)
{
	const char *b = t.block;
	size_t len = t.len, start = p; // a field begins at start
	char quote = t.quotes ? '"' : '\n';
	for (;;) {
		size_t k = memchr3(b, p, len, quote, '\n', '\r');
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
			*breaks += count_line_breaks(b + k + 1, close - k - 1);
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
		if (!shape.all && field >= shape.cell_of.size()) {
			out.fields = field + 1; // at least: the rest are not counted
			return skip_rest_of_row(t, p, next, breaks);
		}
		int into = -1;
		if (shape.all) {
			into = static_cast<int>(field);
			// Growing moves the scratch that earlier cells lie in: the row
			// is parsed again.
			if (field >= out.cells.size()) {
				out.cells.resize(std::max<size_t>(16, 2 * field));
				out.scratch.resize(out.cells.size());
				return Parse::more_fields;
			}
		} else if (field < shape.cell_of.size())
			into = shape.cell_of[field];
		Cell cell{b + p, 0, false};
		if (t.quotes && p < len && b[p] == '"') {
			size_t from = p + 1, close = 0;
			bool doubled = false;
			if (Parse got = closing_quote(t, from, &close, &doubled); got != Parse::complete)
				return got;
			uint64_t inside = count_line_breaks(b + from, close - from);
			*breaks += inside;
			// Bytes between the closing quote and the field's end are kept
			// after its text, as spreadsheets read them.
			size_t tail = close + 1, end = field_end(t, tail);
			if (end == len && !t.ended)
				return Parse::need_more;
			if (into >= 0) {
				if (!doubled && end == tail)
					cell = Cell{b + from, close - from, inside > 0};
				else {
					std::string &s = out.scratch[static_cast<size_t>(into)];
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
		if (into >= 0)
			out.cells[static_cast<size_t>(into)] = cell;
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

Row next_row(Table &t, const RowShape &shape, RowCells &cells)
{
	for (;;) {
		if (t.pos == t.len) {
			if (t.ended)
				return t.error != 0 ? Row::read_error : Row::end;
			if (!refill_table(t))
				return Row::read_error;
			continue;
		}
		size_t next = 0;
		uint64_t breaks = 0;
		switch (parse_row(t, shape, cells, &next, &breaks)) {
		case Parse::complete:
			// Each row takes a byte at least, so that the reader ends.
			assert(next > t.pos && next <= t.len);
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
			if (!refill_table(t))
				return Row::read_error;
			break;
		case Parse::more_fields:
			break;
		}
	}
}
