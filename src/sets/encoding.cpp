// SPDX-License-Identifier: ISC
// UTF-8 checked, and Windows-1252 and Latin-1 made UTF-8.
#include "sets/encoding.h"

#include <cstdint>

#include "common/bytes.h"

namespace {

// Compares an -e value with a lower-case name, ASCII letters in any case,
// so that no locale decides it.
bool equal_ignoring_case(std::string_view a, std::string_view b)
{
	if (a.size() != b.size())
		return false;
	for (size_t k = 0; k < a.size(); k++) {
		char c = a[k] >= 'A' && a[k] <= 'Z' ? static_cast<char>(a[k] - 'A' + 'a') : a[k];
		if (c != b[k])
			return false;
	}
	return true;
}

// Windows-1252's bytes 0x80 to 0x9F; the rest of its bytes are Latin-1's.
constexpr uint16_t CP1252_HIGH[32] = {
	0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
	0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
	0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
	0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
};

} // namespace

bool encoding_named(std::string_view name, Encoding *encoding)
{
	for (std::string_view utf8 : {"utf-8", "utf8"})
		if (equal_ignoring_case(name, utf8)) {
			*encoding = Encoding::utf8;
			return true;
		}
	for (std::string_view cp1252 : {"cp1252", "windows-1252", "1252"})
		if (equal_ignoring_case(name, cp1252)) {
			*encoding = Encoding::cp1252;
			return true;
		}
	for (std::string_view latin1 : {"latin1", "latin-1", "iso-8859-1", "iso8859-1"})
		if (equal_ignoring_case(name, latin1)) {
			*encoding = Encoding::latin1;
			return true;
		}
	return false;
}

size_t utf8_fault(std::string_view text)
{
	const auto *s = reinterpret_cast<const unsigned char *>(text.data());
	size_t n = text.size(), k = 0;
	while (k < n) {
		if (k + 8 <= n) {
			// The bytes that are not ASCII, or are NUL.
			uint64_t word = little_endian_word(s + k);
			uint64_t odd = (word & HIGH) | first_zero_bytes(word);
			if (odd == 0) {
				k += 8;
				continue;
			}
			k += first_flagged(odd); // the ASCII before it
		}
		unsigned c = s[k];
		if (c < 0x80) {
			if (c == 0)
				return k;
			k++;
			continue;
		}
		// The sequence's length, and the range its second byte must be in
		// so that it is neither overlong, nor a surrogate, nor past U+10FFFF.
		size_t length;
		unsigned low = 0x80, high = 0xbf;
		if (c >= 0xc2 && c <= 0xdf)
			length = 2;
		else if (c >= 0xe0 && c <= 0xef) {
			length = 3;
			if (c == 0xe0)
				low = 0xa0;
			else if (c == 0xed)
				high = 0x9f;
		} else if (c >= 0xf0 && c <= 0xf4) {
			length = 4;
			if (c == 0xf0)
				low = 0x90;
			else if (c == 0xf4)
				high = 0x8f;
		} else
			return k;
		if (k + length > n || s[k + 1] < low || s[k + 1] > high)
			return k;
		for (size_t j = 2; j < length; j++)
			if (s[k + j] < 0x80 || s[k + j] > 0xbf)
				return k;
		k += length;
	}
	return n;
}

size_t to_utf8(Encoding encoding, std::string_view text, char *into)
{
	char *out = into;
	for (char byte : text) {
		unsigned c = static_cast<unsigned char>(byte);
		if (c < 0x80) {
			*out++ = byte;
			continue;
		}
		unsigned code = encoding == Encoding::cp1252 && c < 0xa0 ? CP1252_HIGH[c - 0x80] : c;
		if (code < 0x800) {
			*out++ = static_cast<char>(0xc0 | code >> 6);
		} else {
			*out++ = static_cast<char>(0xe0 | code >> 12);
			*out++ = static_cast<char>(0x80 | (code >> 6 & 0x3f));
		}
		*out++ = static_cast<char>(0x80 | (code & 0x3f));
	}
	return static_cast<size_t>(out - into);
}
