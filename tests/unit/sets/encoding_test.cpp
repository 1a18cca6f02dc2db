// SPDX-License-Identifier: ISC
// Unit tests for census-sets's encodings: UTF-8 checked, the code pages
// made UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sets/encoding.h"

namespace {

using namespace std::string_literals;

TEST(SetsEncoding, Utf8Faults)
{
	struct Case {
		std::string text;
		size_t fault;
	};
	const std::vector<Case> cases = {
		{"", 0}, {"Heron", 5}, {"H\xc3\xa9ron", 6}, {"abcdefghijklmnop\xc3\xa9", 18},
		{"\xe2\x82\xac", 3}, {"\xf0\x9f\x90\xa6", 4}, {"\xf4\x8f\xbf\xbf", 4},
		{"abcdefgh\xff", 8}, {"H\xe9ron", 1}, {"\xc3", 0}, {"ab\xe2\x82", 2},
		{"\xc0\xaf", 0}, {"\xc1\xbf", 0}, {"\xe0\x9f\xbf", 0}, {"\xf0\x8f\xbf\xbf", 0}, // overlong
		{"\xed\xa0\x80", 0}, {"\xed\x9f\xbf", 3},      // a surrogate, and the last before them
		{"\xf4\x90\x80\x80", 0}, {"\xf5\x80\x80\x80", 0}, // past U+10FFFF
		{"\x80", 0}, {"\xc3\xa9\xa9", 2},             // a lone continuation byte
		{"abc\0def"s, 3}, {"abcdefghij\0"s, 10},       // NUL
	};
	for (const Case &c : cases)
		EXPECT_EQ(utf8_fault(c.text), c.fault) << c.text;
}

TEST(SetsEncoding, CodePages)
{
	auto converted = [](Encoding e, std::string_view text) {
		std::string out(text.size() * UTF8_GROWTH, '\0');
		out.resize(to_utf8(e, text, out.data()));
		return out;
	};
	EXPECT_EQ(converted(Encoding::cp1252, "H\xe9ron \x80 \x93x\x94 \x9f\xff"),
		"H\xc3\xa9ron \xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d \xc5\xb8\xc3\xbf");
	EXPECT_EQ(converted(Encoding::cp1252, "\x81\x8d\x8f\x90\x9d"), "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d");
	EXPECT_EQ(converted(Encoding::latin1, "\x80\x93\xa0\xe9"), "\xc2\x80\xc2\x93\xc2\xa0\xc3\xa9");
	// Every byte of Windows-1252 makes well-formed UTF-8.
	std::string every;
	for (int c = 1; c < 256; c++)
		every.push_back(static_cast<char>(c));
	for (Encoding e : {Encoding::cp1252, Encoding::latin1}) {
		std::string out = converted(e, every);
		EXPECT_EQ(utf8_fault(out), out.size());
	}
	Encoding e;
	EXPECT_TRUE(encoding_named("UTF-8", &e) && e == Encoding::utf8);
	EXPECT_TRUE(encoding_named("Windows-1252", &e) && e == Encoding::cp1252);
	EXPECT_TRUE(encoding_named("ISO-8859-1", &e) && e == Encoding::latin1);
	EXPECT_TRUE(encoding_named("UTF-16", &e) && e == Encoding::utf16);
	EXPECT_FALSE(encoding_named("ucs-2", &e));
}

// The hint says what the bytes that are not UTF-8 look like, from the cell
// that holds them and the bytes after it.
TEST(SetsEncoding, Hints)
{
	struct Case {
		const char *what;
		std::string_view text, after;
		std::string_view hint; // its first words
	};
	const std::vector<Case> cases = {
		{"code page 1252", "H\xe9ron cendr\xe9", "\nFoulque,\xc9tang\n", "if the file is in Windows's code page 1252"},
		{"Latin-1's sharp s", "Stra\xdf" "e", "", "if the file is in Windows's code page 1252"},
		{"1252's quotes and euro", "\x93Grebe\x94 \x80", "", "if the file is in Windows's code page 1252"},
		{"Mac Roman", "Esp\x8f" "ce", "\nH\x8eron cendr\x8e\nGr\x8f" "be\n", "they look like Mac Roman"},
		{"Cyrillic in code page 1251", "\xc3\xf0\xe0\xf7", "\n\xd1\xe8\xed\xe8\xf6\xe0\n", "they come in runs"},
		{"Shift-JIS kanji", "\x8a\xbf\x8e\x9a", "", "they come in runs"},
		{"UTF-8 around one stray byte", "H\xe9ron", "\nGr\xc3\xa8" "be\nH\xc3\xa9ron\n", "the rest of the table is UTF-8"},
	};
	for (const Case &c : cases)
		EXPECT_TRUE(std::string_view(encoding_hint(c.text, c.after)).starts_with(c.hint)) << c.what;
}

} // namespace
