// SPDX-License-Identifier: ISC
// The input buffer of census-sets: read(2), through the source's layers,
// into a block that grows, with the first bytes looked at once, before any
// row, for a byte order mark, gzip, UTF-16 and what is no table.
#include "sets/block.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "common/byte_order_mark.h"
#include "common/reading.h"
#include "sets/encoding.h"
#include "sets/messages.h"

namespace {

// The smallest block, so that a byte order mark and the magic numbers
// below fit whole.
constexpr size_t MIN_BLOCK = 16;

// The bytes of a start that tell UTF-16 by its NULs, read whatever the
// read's size, so that the answer is the same for any.
constexpr size_t SNIFFED = 512;

constexpr std::string_view GZIP_MAGIC = "\x1f\x8b\x08"; // and deflate, its one method
constexpr std::string_view ZIP_MAGIC = "PK\x03\x04";

// How to read a zip's file: with unzip, or on Windows with its tar.
#if defined(_WIN32)
#define UNZIP_COMMAND "tar -xOf FILE"
#else
#define UNZIP_COMMAND "unzip -p FILE"
#endif

// The starts of inputs that are no table, each with what to do instead.
struct Foreign {
	std::string_view magic;
	const char *refusal;
};
constexpr Foreign FOREIGN[] = {
	{"BZh", "the input is bzip2-compressed: bzip2 -dc FILE | census-sets ..."},
	{"\xfd" "7zXZ", "the input is xz-compressed: xz -dc FILE | census-sets ..."},
	{"\x28\xb5\x2f\xfd", "the input is zstd-compressed: zstd -dc FILE | census-sets ..."},
	{"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", "the input is an Excel 97-2003 workbook (.xls), not a table: save its "
		"sheet from Excel as \"CSV UTF-8\", and read that"},
	{"PK\x05\x06", "the input is an empty zip archive: no table in it"},
};

// Fails the start with why, for input_failure to say.
bool refuse(Table &t, std::string why)
{
	t.source.fault = std::move(why);
	t.error = EILSEQ;
	return false;
}

// Whether the block's bytes begin with magic.
bool starts_with(const Table &t, std::string_view magic)
{
	return std::string_view(t.block, t.len).starts_with(magic);
}

// Refills until the block holds size bytes or the input ends; false when
// a read fails.
bool hold(Table &t, size_t size)
{
	while (t.len < size && !t.ended)
		if (!refill_table(t))
			return false;
	return true;
}

// Refuses a zip, naming its first file, which a one-file download such as
// an occurrence download holds, so that the command reads that alone.
bool refuse_zip(Table &t)
{
	constexpr size_t NAME_AT = 30; // past the local header's fixed fields
	if (!hold(t, NAME_AT))
		return false;
	auto byte = [&t](size_t k) { return static_cast<size_t>(static_cast<unsigned char>(t.block[k])); };
	size_t size = t.len >= NAME_AT ? byte(26) | byte(27) << 8 : 0; // the name's, little-endian
	if (!hold(t, NAME_AT + size))
		return false;
	std::string name(t.block + NAME_AT, t.len >= NAME_AT + size ? size : 0);
	if (name == "[Content_Types].xml" || name.starts_with("xl/") || name.starts_with("docProps/") ||
		name.starts_with("_rels/"))
		return refuse(t, "the input is an Excel workbook (.xlsx), not a table: save its sheet from Excel as "
			"\"CSV UTF-8\", and read that");
	if (name == "mimetype")
		return refuse(t, "the input is an OpenDocument file (.ods), not a table: save its sheet as CSV, and read that");
	if (name.empty() || name.find_first_of("\"\r\n") != std::string::npos)
		return refuse(t, "the input is a zip archive, and census-sets reads a table: " UNZIP_COMMAND
			" | census-sets ...");
	return refuse(t, "the input is a zip archive, whose first file is " + quoted(name) +
		", and census-sets reads a table: " UNZIP_COMMAND " \"" + name + "\" | census-sets ...");
}

// Makes the block's bytes, which have not been used, the input of a layer
// below it: raw, or units; the block is then filled through the layer.
void hand_over(Table &t, std::string &below)
{
	below.insert(0, t.block + t.pos, t.len - t.pos);
	t.pos = t.len = 0;
	t.ended = false;
}

// Sets up UTF-16's conversion, in the order its mark says, else its NULs;
// false when -e utf-16 was not given, or the bytes show no order.
bool open_utf16(Table &t, Mark mark, bool asked)
{
	std::string_view start(t.block + t.pos, t.len - t.pos);
	NulPlaces nuls = nul_places(start);
	if (!asked) {
		if (mark == Mark::utf16)
			return refuse(t, "the input is UTF-16 (it begins with a byte order mark): read it with -e utf-16");
		return refuse(t, "the input looks like UTF-16 without a byte order mark (every other byte of its start "
			"is NUL): read it with -e utf-16");
	}
	if (mark != Mark::utf16 && nuls.first + nuls.second == 0)
		return refuse(t, "-e utf-16, but the input is not UTF-16: it has no byte order mark, and no NUL byte "
			"in its start, as the UTF-16 of a header's delimiters and line breaks has");
	t.source.big_endian = mark == Mark::utf16 ? start[0] == '\xfe' : nuls.first > nuls.second;
	t.source.utf16 = true;
	hand_over(t, t.source.units);
	// Its mark is made UTF-8's, passed over below.
	return refill_table(t);
}

} // namespace

bool refill_table(Table &t)
{
	if (t.capacity == 0 || (t.pos == 0 && t.len == t.capacity)) {
		size_t grown = t.capacity == 0 ? std::max(t.read_size, MIN_BLOCK) : t.capacity * 2;
		auto *block = static_cast<char *>(std::realloc(t.block, grown));
		if (block == nullptr)
			throw std::bad_alloc();
		t.block = block;
		t.capacity = grown;
	}
	keep_unused(t.block, &t.pos, &t.len);
	// A Ctrl+Z is a byte like any other, on Windows too: nothing asked
	// for a text mode.
	while (!t.ended && t.len < t.capacity) {
		ptrdiff_t got = read_source(t.source, t.fd, t.block + t.len, std::min(t.read_size, t.capacity - t.len));
		if (got > 0) {
			t.len += static_cast<size_t>(got);
			continue;
		}
		t.ended = true;
		t.error = got < 0 ? errno : 0;
	}
	assert(t.pos == 0 && t.len <= t.capacity);
	return t.error == 0;
}

bool open_table(Table &t, bool utf16)
{
	if (!refill_table(t) || !hold(t, SNIFFED))
		return false;
	if (starts_with(t, GZIP_MAGIC)) {
		if (GZIP_LIBRARY == nullptr)
			return refuse(t, "the input is gzip-compressed, and this census-sets was built without gzip: "
				"gzip -dc FILE | census-sets ...");
		t.source.inflater = start_inflater();
		hand_over(t, t.source.raw);
		if (!refill_table(t) || !hold(t, SNIFFED))
			return false;
	}
	if (starts_with(t, ZIP_MAGIC))
		return refuse_zip(t);
	for (const Foreign &foreign : FOREIGN)
		if (starts_with(t, foreign.magic))
			return refuse(t, foreign.refusal);
	Mark mark = byte_order_mark({t.block, t.len});
	if (mark == Mark::utf16 || looks_like_utf16({t.block, t.len}) || utf16) {
		if (!open_utf16(t, mark, utf16))
			return false;
		mark = byte_order_mark({t.block, t.len});
	}
	if (mark == Mark::utf8)
		t.pos = UTF8_MARK.size();
	return true;
}

std::string input_failure(const Table &t)
{
	if (!t.source.fault.empty())
		return t.source.fault;
	return std::string("read error: ") + std::strerror(t.error);
}

void close_table(Table &t)
{
	std::free(t.block);
	t.block = nullptr;
	close_source(t.source);
}
