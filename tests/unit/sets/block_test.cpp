// SPDX-License-Identifier: ISC
// Unit tests for census-sets's input buffer: the start of a table, and
// the layers it calls for, at read sizes that cut every character and
// every gzip block.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "memory_files.h"
#include "sets/block.h"
#include "sets/gzip.h"

namespace {

using namespace std::string_literals;

// gzip -n of "Site,Species\nM,Heron\n", of "S\nb\n", and of a tab table in
// UTF-16LE with its mark, CR LF ends and an e acute, as Excel saves
// "Unicode Text".
const std::string GZIP_TABLE = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x0b\xce\x2c\x49\xd5\x09\x2e\x48\x4d\xce"
	"\x4c\x2d\xe6\xf2\xd5\xf1\x48\x2d\xca\xcf\xe3\x02\x00\x89\xcc\x63\xaa\x15\x00\x00\x00"s;
const std::string GZIP_LIST = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x0b\xe6\x4a\xe2\x02\x00\xbd\x1a\x75\x42"
	"\x04\x00\x00\x00"s;
const std::string GZIP_UTF16 = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xfb\xff\x2f\x98\xa1\x80\x81\x93\xc1\x8f"
	"\x81\x97\x81\x8b\xc1\x83\xe1\x25\x43\x11\x43\x3e\x43\x1e\x50\xc4\x10\x2c\x02\x00\xe8\xab\x71\x3f\x20\x00\x00\x00"s;

// The start of a zip archive whose first file is name: its local header.
std::string zip_of(const std::string &name)
{
	// A local header is 30 bytes before the name: these 10, ending in the compression method, then
	// 16 that stay zero here (time, date, CRC and both sizes).
	std::string header = "PK\x03\x04\x14\0\0\0\x08\0"s + std::string(16, '\0');
	// The low byte of the name's length; the three NULs after it are the length's high byte and a
	// zero extra-field length. So name must be shorter than 256 bytes, as 18 for
	// "0012345-241107.csv" is.
	header += static_cast<char>(name.size());
	return header + "\0\0\0"s + name + "deflated bytes";
}

#if defined(_WIN32)
// A macro rather than a constant, because the expected message below is joined from adjacent
// string literals.
#define UNZIP "tar -xOf FILE"
#else
#define UNZIP "unzip -p FILE"
#endif

// text, times over.
std::string repeated(const std::string &text, size_t times)
{
	std::string out;
	while (times-- > 0)
		out += text;
	return out;
}

// What a table's input gives once open: its bytes, read to the end, or
// "refused: " and why.
std::string opened(const std::string &input, bool utf16, size_t size)
{
	// size is the block size the table reads with, so one input can be cut at different places
	// without changing what is expected of it.
	int fd = file_of(input);
	Table t{fd, size};
	std::string got;
	if (open_table(t, utf16)) {
		for (;;) {
			// Takes the unread bytes, pos up to len, and marks them used before refill_table is
			// asked for more.
			got.append(t.block + t.pos, t.len - t.pos);
			t.pos = t.len;
			if (t.ended || !refill_table(t))
				break;
		}
	}
	// Looked at after the loop, since a refusal can come once some bytes have been given out: the
	// message then replaces them. In "an unpaired surrogate", the leading "a" may already be in
	// got.
	if (t.error != 0)
		got = "refused: " + input_failure(t);
	close_table(t);
	close(fd);
	return got;
}

struct Case {
	const char *what;
	std::string input;
	bool utf16;
	std::string read;
};

// Each input must give the same result at each read size: 1, 2, 3 and 5 split marks, characters
// and headers at differing places, while 4096 is larger than any input here.
void expect_opened(const std::vector<Case> &cases)
{
	for (const Case &c : cases)
		for (size_t size : {1, 2, 3, 5, 4096}) {
			SCOPED_TRACE(std::string(c.what) + ", read size " + std::to_string(size));
			EXPECT_EQ(opened(c.input, c.utf16, size), c.read);
		}
}

TEST(SetsBlock, Starts)
{
	const std::string utf16_refused =
		"refused: the input is UTF-16 (it begins with a byte order mark): read it with -e utf-16";
	// The s suffix keeps the NULs in a literal, which would otherwise end at the first. "a\x1a"
	// "b" is in two pieces because b is a hex digit and would be taken into the escape.
	expect_opened({
		{"a UTF-8 mark, passed over", "\xef\xbb\xbfx,y\n", false, "x,y\n"},
		{"the front of a mark is text", "\xef\xbbx", false, "\xef\xbbx"},
		{"a Ctrl+Z is a byte", "a\x1a" "b\n\x1a", false, "a\x1a" "b\n\x1a"},
		{"UTF-16LE's mark, not asked for", "\xff\xfex\0"s, false, utf16_refused},
		{"UTF-16BE's mark, not asked for", "\xfe\xff\0x"s, false, utf16_refused},
		{"UTF-16 without a mark, not asked for", "a\0,\0b\0\n\0"s, false,
			"refused: the input looks like UTF-16 without a byte order mark (every other byte of its start is "
			"NUL): read it with -e utf-16"},
		{"a NUL or two are no UTF-16", "a,b\nx,\xff\xfe\0\n"s, false, "a,b\nx,\xff\xfe\0\n"s},
		{"-e utf-16 on UTF-8", "a,b\n", true,
			"refused: -e utf-16, but the input is not UTF-16: it has no byte order mark, and no NUL byte in its "
			"start, as the UTF-16 of a header's delimiters and line breaks has"},
		{"bzip2", "BZh91AY&SY", false, "refused: the input is bzip2-compressed: bzip2 -dc FILE | census-sets ..."},
		{"an old workbook", "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\0\0"s, false,
			"refused: the input is an Excel 97-2003 workbook (.xls), not a table: save its sheet from Excel as "
			"\"CSV UTF-8\", and read that"},
		{"a workbook", zip_of("[Content_Types].xml"), false,
			"refused: the input is an Excel workbook (.xlsx), not a table: save its sheet from Excel as \"CSV UTF-8\", "
			"and read that"},
		{"a zip archive", zip_of("0012345-241107.csv"), false,
			"refused: the input is a zip archive, whose first file is '0012345-241107.csv', and census-sets reads a "
			"table: " UNZIP " \"0012345-241107.csv\" | census-sets ..."},
	});
}

TEST(SetsBlock, Utf16)
{
	// Offsets in the refusals count from the input's first byte, mark included: mark at 0, "a" at
	// 2, surrogate at 4. The pair D83D DC26 is 0x10000 + (0x3D << 10) + 0x26 = U+1F426, four bytes
	// in UTF-8. In the last case each "AN" is U+4E41, and the only NUL, at offset 21, is what
	// tells the byte order.
	expect_opened({
		{"little-endian with its mark", "\xff\xfe" "a\0\t\0\xe9\0\r\0\n\0"s, true, "a\t\xc3\xa9\r\n"},
		{"big-endian with its mark", "\xfe\xff\0a\0\t\x20\xac\0\n"s, true, "a\t\xe2\x82\xac\n"},
		{"little-endian, no mark", "a\0,\0b\0\n\0"s, true, "a,b\n"},
		{"big-endian, no mark", "\0a\0,\0b\0\n"s, true, "a,b\n"},
		{"a pair of surrogates", "\xff\xfe\x3d\xd8\x26\xdc\n\0"s, true, "\xf0\x9f\x90\xa6\n"},
		{"an unpaired surrogate", "\xff\xfe" "a\0\x3d\xd8" "b\0"s, true,
			"refused: the UTF-16 holds half a character (an unpaired surrogate) at byte 4"},
		{"a lone low surrogate", "\xff\xfe\x26\xdc"s, true,
			"refused: the UTF-16 holds half a character (an unpaired surrogate) at byte 2"},
		{"a high surrogate last", "\xff\xfe" "a\0\x3d\xd8"s, true, "refused: the UTF-16 ends in half a character, at byte 4"},
		{"an odd byte last", "\xff\xfe" "a\0b"s, true, "refused: the UTF-16 ends in half a character, at byte 4"},
		{"its one NUL past the first reads", "ANANANANANANANANANAN,\0"s, true, repeated("\xe4\xb9\x81", 10) + ","},
	});
}

TEST(SetsBlock, Gzip)
{
	// Without the library the one thing left to check is the refusal, which has to name a command
	// that decompresses the input.
	if (GZIP_LIBRARY == nullptr) {
		EXPECT_EQ(opened(GZIP_TABLE, false, 4096), "refused: the input is gzip-compressed, and this census-sets was "
			"built without gzip: gzip -dc FILE | census-sets ...");
		return;
	}
	// A gzip member ends in a 4-byte CRC and a 4-byte length, so dropping 3 bytes cuts into the
	// length, after all of the compressed data.
	std::string cut = GZIP_TABLE.substr(0, GZIP_TABLE.size() - 3), corrupt = GZIP_TABLE;
	// The CRC fills the bytes from size - 8 to size - 5. Flipping one bit of it leaves the data
	// decompressible, so that only the check at the end can fail.
	corrupt[corrupt.size() - 6] ^= 1; // the CRC
	// The UTF-16 cases show that the mark is looked for in the decompressed bytes, with the same
	// refusal as for plain input. The last three fail only at or after the end of the member, when
	// its text may already have been given out.
	expect_opened({
		{"one member", GZIP_TABLE, false, "Site,Species\nM,Heron\n"},
		{"two members, as cat a.gz b.gz makes", GZIP_TABLE + GZIP_LIST, false, "Site,Species\nM,Heron\nS\nb\n"},
		{"UTF-16 in it", GZIP_UTF16, true, "Sp\tN\r\nH\xc3\xa9ron\t1\r\n"},
		{"UTF-16 in it, not asked for", GZIP_UTF16, false,
			"refused: the input is UTF-16 (it begins with a byte order mark): read it with -e utf-16"},
		{"cut short", cut, false, "refused: the gzip data ends before its end: is the file cut short?"},
		{"a wrong CRC", corrupt, false, "refused: the gzip data is corrupt: it fails gzip's own checks"},
		{"bytes after it", GZIP_TABLE + "x\n", false,
			"refused: the gzip data is followed by bytes that are not gzip's"},
	});
}

} // namespace
