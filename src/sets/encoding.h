// SPDX-License-Identifier: ISC
// The character sets of the tables census-sets reads, and UTF-8, which
// census's input is written in.
#ifndef CENSUS_SETS_ENCODING_H
#define CENSUS_SETS_ENCODING_H

#include <cstddef>
#include <string_view>

// How a table's bytes stand for characters. Delimiters, quotes and line
// breaks are the same ASCII bytes in each, so a table is split before its
// cells are read in it; UTF-16, whose are not, is made UTF-8 as it is
// read (source.h), and its cells are UTF-8's.
enum class Encoding { utf8, utf16, cp1252, latin1 }; // the code pages last: code_page compares once

// The encoding an -e argument names (utf-8, cp1252, latin1, utf-16 and
// their other spellings, in any case); false when it names none of them.
bool encoding_named(std::string_view name, Encoding *encoding);

// The most bytes of UTF-8 that a character takes.
constexpr size_t UTF8_MOST = 4;

// Converts the characters of the UTF-16 at units, size bytes in big_endian
// order or little-endian, to UTF-8 at into, as many as room holds, and
// returns the bytes made; *used is the UTF-16 bytes taken. It stops before
// a character whose bytes are not all there, and at a surrogate that is
// not one of a pair, with *unpaired set.
size_t utf16_to_utf8(const char *units, size_t size, bool big_endian, char *into, size_t room, size_t *used,
	bool *unpaired);

// The NUL bytes of an input's first bytes, pairs of them, first and second
// in their pair: UTF-16's ASCII has one, first in big-endian order.
struct NulPlaces {
	size_t pairs = 0, first = 0, second = 0;
};
NulPlaces nul_places(std::string_view start);

// Whether the first bytes of an input look like UTF-16 without a byte
// order mark: one byte of almost every pair NUL, the same one.
bool looks_like_utf16(std::string_view start);

// What bytes that are not UTF-8 look like, said after them: text, the
// cell that holds them, and after, the bytes of the table that follow it.
const char *encoding_hint(std::string_view text, std::string_view after);

// The offset of the first byte of text that is not part of well-formed
// UTF-8 (overlong forms, surrogates and code points past U+10FFFF are
// not), or of its first NUL; text.size() when there is none.
size_t utf8_fault(std::string_view text);

// Whether the encoding is a code page, one byte a character, every byte
// one.
constexpr bool code_page(Encoding encoding)
{
	return encoding >= Encoding::cp1252;
}

// The most bytes of UTF-8 that a byte of text in a code page can take.
constexpr size_t UTF8_GROWTH = 3;

// The most bytes of UTF-8 that size bytes of text in encoding can take;
// a UTF-16 table's text is UTF-8 already.
constexpr size_t utf8_room(Encoding encoding, size_t size)
{
	return code_page(encoding) ? size * UTF8_GROWTH : size;
}

// Writes text, in encoding cp1252 or latin1, as UTF-8 at into, which has
// room for UTF8_GROWTH bytes a byte of text; returns the bytes written.
// Windows-1252's five unassigned bytes are read as the C1 controls of
// the same numbers, as Windows and the browsers read them.
size_t to_utf8(Encoding encoding, std::string_view text, char *into);

// Writes text, in encoding, as UTF-8 at into, which has utf8_room for it,
// and sets *size to the bytes written: a cell made census's text. False
// when the encoding is UTF-8 or UTF-16 and text is not well formed or holds
// a NUL; the code pages take every byte. Inline: a row asks for it a cell
// at a time.
inline bool write_utf8(Encoding encoding, std::string_view text, char *into, size_t *size)
{
	if (code_page(encoding)) {
		*size = to_utf8(encoding, text, into);
		return true;
	}
	if (utf8_fault(text) != text.size())
		return false;
	*size = text.copy(into, text.size());
	return true;
}

#endif
