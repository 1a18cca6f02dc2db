// SPDX-License-Identifier: ISC
// UTF-8 checked; Windows-1252, Latin-1 and UTF-16 made UTF-8; and what
// bytes that are not UTF-8 look like.
#include "sets/encoding.h"

#include <algorithm>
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
	for (std::string_view utf16 : {"utf-16", "utf16"})
		if (equal_ignoring_case(name, utf16)) {
			*encoding = Encoding::utf16;
			return true;
		}
	return false;
}

size_t utf16_to_utf8(const char *units, size_t size, bool big_endian, char *into, size_t room, size_t *used,
	bool *unpaired)
{
	const auto *u = reinterpret_cast<const unsigned char *>(units);
	auto unit = [&](size_t k) {
		return big_endian ? unsigned{u[k]} << 8 | u[k + 1] : unsigned{u[k + 1]} << 8 | u[k];
	};
	size_t k = 0, made = 0;
	*unpaired = false;
	while (k + 2 <= size) {
		unsigned code = unit(k), bytes = 2;
		if (code >= 0xdc00 && code <= 0xdfff) {
			*unpaired = true;
			break;
		}
		if (code >= 0xd800 && code <= 0xdbff) {
			if (k + 4 > size)
				break; // its pair is not here yet
			unsigned low = unit(k + 2);
			if (low < 0xdc00 || low > 0xdfff) {
				*unpaired = true;
				break;
			}
			code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
			bytes = 4;
		}
		size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
		if (made + length > room)
			break;
		char *out = into + made;
		if (length == 1)
			out[0] = static_cast<char>(code);
		else {
			static constexpr unsigned char LEAD[] = {0, 0, 0xc0, 0xe0, 0xf0};
			for (size_t j = length - 1; j > 0; j--, code >>= 6)
				out[j] = static_cast<char>(0x80 | (code & 0x3f));
			out[0] = static_cast<char>(LEAD[length] | code);
		}
		made += length;
		k += bytes;
	}
	*used = k;
	return made;
}

NulPlaces nul_places(std::string_view start)
{
	// Enough of the start to tell, as a header row's ASCII shows it.
	NulPlaces nuls;
	nuls.pairs = std::min<size_t>(start.size(), 512) / 2;
	for (size_t k = 0; k < nuls.pairs; k++) {
		nuls.first += start[2 * k] == '\0';
		nuls.second += start[2 * k + 1] == '\0';
	}
	return nuls;
}

bool looks_like_utf16(std::string_view start)
{
	NulPlaces nuls = nul_places(start);
	size_t most = std::max(nuls.first, nuls.second), least = std::min(nuls.first, nuls.second);
	return nuls.pairs >= 2 && most * 4 >= nuls.pairs * 3 && least * 8 <= nuls.pairs;
}

const char *encoding_hint(std::string_view text, std::string_view after)
{
	// Over the cell and what follows it, as much as says enough: bytes
	// that are not UTF-8, alone or in runs, and those alone between two
	// letters, by the half of the upper range they are in; and the UTF-8
	// sequences that are there.
	struct Seen {
		size_t utf8 = 0, alone = 0, runs = 0, low_in_word = 0, high_in_word = 0;
	} seen;
	constexpr size_t ENOUGH = size_t{64} * 1024;
	auto letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
	for (std::string_view bytes : {text, after.substr(0, ENOUGH)}) {
		const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
		size_t n = bytes.size();
		auto fault_at = [&](size_t k) { return utf8_fault(bytes.substr(k, UTF8_MOST)) == 0; };
		for (size_t k = 0; k < n;) {
			if (b[k] < 0x80) {
				k++;
			} else if (!fault_at(k)) {
				seen.utf8++;
				k += b[k] >= 0xf0 ? 4 : b[k] >= 0xe0 ? 3 : 2;
			} else {
				size_t end = k + 1;
				while (end < n && b[end] >= 0x80 && fault_at(end))
					end++;
				if (end - k > 1) {
					seen.runs += end - k;
				} else {
					seen.alone++;
					if (k > 0 && end < n && letter(b[k - 1]) && letter(b[end]))
						(b[k] < 0xa0 ? seen.low_in_word : seen.high_in_word)++;
				}
				k = end;
			}
		}
	}
	if (seen.utf8 > seen.alone + seen.runs)
		return "the rest of the table is UTF-8, which -e cp1252 would misread: mend these bytes, "
		       "typed in another character set, in a UTF-8 editor";
	if (seen.runs > seen.alone)
		return "they come in runs, as letters of a code page census-sets does not read do (Cyrillic, Greek, "
		       "or two bytes a letter, as East Asian code pages have): save the table as UTF-8, or convert "
		       "it with iconv -f CODE-PAGE -t UTF-8";
	if (seen.low_in_word > seen.high_in_word)
		return "they look like Mac Roman, as Excel for Mac's \"CSV (Macintosh)\" writes, which census-sets does "
		       "not read: save the table as \"CSV UTF-8\", or convert it with iconv -f MACINTOSH -t UTF-8";
	return "if the file is in Windows's code page 1252, read it with -e cp1252, or with -e latin1 for ISO-8859-1";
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
