// SPDX-License-Identifier: ISC
// The character sets of the tables census-sets reads, and UTF-8, which
// census's input is written in.
#ifndef CENSUS_SETS_ENCODING_H
#define CENSUS_SETS_ENCODING_H

#include <cstddef>
#include <string_view>

// How a table's bytes stand for characters. Delimiters, quotes and line
// breaks are the same ASCII bytes in each, so a table is split before its
// cells are read in it.
enum class Encoding { utf8, cp1252, latin1 };

// The encoding an -e argument names (utf-8, cp1252, latin1 and their
// other spellings, in any case); false when it names none of them.
bool encoding_named(std::string_view name, Encoding *encoding);

// The offset of the first byte of text that is not part of well-formed
// UTF-8 (overlong forms, surrogates and code points past U+10FFFF are
// not), or of its first NUL; text.size() when there is none.
size_t utf8_fault(std::string_view text);

// The most bytes of UTF-8 that a byte of text in a code page can take.
constexpr size_t UTF8_GROWTH = 3;

// The most bytes of UTF-8 that size bytes of text in encoding can take.
constexpr size_t utf8_room(Encoding encoding, size_t size)
{
	return encoding == Encoding::utf8 ? size : size * UTF8_GROWTH;
}

// Writes text, in encoding cp1252 or latin1, as UTF-8 at into, which has
// room for UTF8_GROWTH bytes a byte of text; returns the bytes written.
// Windows-1252's five unassigned bytes are read as the C1 controls of
// the same numbers, as Windows and the browsers read them.
size_t to_utf8(Encoding encoding, std::string_view text, char *into);

// Writes text, in encoding, as UTF-8 at into, which has utf8_room for it,
// and sets *size to the bytes written: a cell made census's text. False
// when the encoding is UTF-8 and text is not well formed or holds a NUL;
// the code pages take every byte. Inline: a row asks for it a cell at a
// time.
inline bool write_utf8(Encoding encoding, std::string_view text, char *into, size_t *size)
{
	if (encoding != Encoding::utf8) {
		*size = to_utf8(encoding, text, into);
		return true;
	}
	if (utf8_fault(text) != text.size())
		return false;
	*size = text.copy(into, text.size());
	return true;
}

#endif
