// Input framing, the per-data-set loop and the report.
#include "census.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "share.h"
#include "table.h"

namespace {

constexpr size_t BLOCK_SIZE = size_t{64} * 1024;

// A stream read in blocks and handed out a line at a time.
struct Input {
	FILE *stream = nullptr;
	char block[BLOCK_SIZE]; // bytes past len are never read
	size_t pos = 0;         // first unread byte of block
	size_t len = 0;         // bytes held in block
	bool ended = false;     // the stream has no more bytes
	bool nul = false;       // block holds a NUL byte somewhere
	int error = 0;          // errno of a failed read, or 0
	std::string spill;      // a line longer than the block, past the limits
};

// Appends what the stream has to the unread bytes; false when it had nothing.
bool refill(Input &in)
{
	if (in.ended)
		return false;
	if (in.pos > 0) {
		std::memmove(in.block, in.block + in.pos, in.len - in.pos);
		in.len -= in.pos;
		in.pos = 0;
	}
	size_t got = std::fread(in.block + in.len, 1, BLOCK_SIZE - in.len, in.stream);
	if (got < BLOCK_SIZE - in.len) {
		in.ended = true;
		if (std::ferror(in.stream))
			in.error = errno ? errno : EIO; // non-zero marks the failure
	}
	in.len += got;
	// One look per block spares most lines their own search for a NUL.
	in.nul = std::memchr(in.block, '\0', in.len) != nullptr;
	return got > 0;
}

// The next byte without taking it, or EOF at the end of input.
int peek(Input &in)
{
	if (in.pos == in.len && !refill(in))
		return EOF;
	return static_cast<unsigned char>(in.block[in.pos]);
}

// Reads the next line and gives the name it carries: its bytes before any
// NUL, with the line feed and a carriage return before it dropped. False
// when the input ends before any byte.
bool next_name(Input &in, std::string_view *name)
{
	bool spilled = false;
	size_t searched = 0; // unread bytes already known to hold no line feed
	in.spill.clear();
	for (;;) {
		char *start = in.block + in.pos;
		size_t held = in.len - in.pos;
		auto *lf = static_cast<char *>(std::memchr(start + searched, '\n', held - searched));
		if (lf != nullptr || (in.ended && (held > 0 || spilled))) {
			size_t size = lf != nullptr ? static_cast<size_t>(lf - start) : held;
			in.pos += lf != nullptr ? size + 1 : size;
			if (spilled) {
				in.spill.append(start, size);
				*name = in.spill;
			} else {
				*name = std::string_view(start, size);
			}
			if (lf != nullptr && !name->empty() && name->back() == '\r')
				name->remove_suffix(1);
			if (in.nul || spilled)
				*name = name->substr(0, name->find('\0'));
			return true;
		}
		if (in.ended)
			return false;
		if (in.pos == 0 && held == BLOCK_SIZE) {
			in.spill.append(start, held);
			spilled = true;
			in.pos = in.len = 0;
			held = 0;
		}
		searched = held;
		refill(in);
	}
}

// Discards the rest of the current line, however long.
void skip_line(Input &in)
{
	for (;;) {
		char *start = in.block + in.pos;
		auto *lf = static_cast<char *>(std::memchr(start, '\n', in.len - in.pos));
		if (lf != nullptr) {
			in.pos += static_cast<size_t>(lf - start) + 1;
			return;
		}
		in.pos = in.len;
		if (!refill(in))
			return;
	}
}

enum class Count { ok, missing, not_number, too_large };

// Whether the input has nothing more to give.
bool exhausted(const Input &in)
{
	return in.ended && in.pos == in.len;
}

// Reads the count of data sets as "%d" would: white space, a sign, digits.
Count read_count(Input &in, int *cases)
{
	int c;
	while ((c = peek(in)) != EOF && (c == ' ' || (c >= '\t' && c <= '\r')))
		in.pos++;
	if (c == EOF)
		return Count::missing;
	bool negative = c == '-';
	if (c == '-' || c == '+') {
		in.pos++;
		c = peek(in);
	}
	if (c < '0' || c > '9')
		return Count::not_number;
	// Magnitude of the most negative count; larger ones no longer matter.
	const int64_t limit = int64_t{INT32_MAX} + 1;
	int64_t value = 0;
	for (; c >= '0' && c <= '9'; c = peek(in)) {
		value = std::min(value * 10 + (c - '0'), limit + 1);
		in.pos++;
	}
	if (negative)
		value = -value;
	if (value > INT32_MAX || value < INT32_MIN)
		return Count::too_large;
	*cases = static_cast<int>(value);
	return Count::ok;
}

using Entry = decltype(Overflow::names)::value_type;

// An overflow entry for sorting, with the first 16 bytes of its name, zero
// padded, as two big-endian numbers: most comparisons then end there,
// without a trip to the name itself.
struct Ranked {
	uint64_t head[2];
	const Entry *entry;
};

// The ranking of one overflow entry.
Ranked ranked(const Entry &entry)
{
	Ranked r{{0, 0}, &entry};
	std::string_view name = entry.first;
	for (size_t i = 0; i < 16; i++) {
		unsigned byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
		r.head[i / 8] = r.head[i / 8] << 8 | byte;
	}
	return r;
}

// Byte-wise order of the ranked entries' names.
bool before(const Ranked &a, const Ranked &b)
{
	if (a.head[0] != b.head[0])
		return a.head[0] < b.head[0];
	if (a.head[1] != b.head[1])
		return a.head[1] < b.head[1];
	return a.entry->first < b.entry->first;
}

// Writes one report line: the name, a space and its share.
void print_line(FILE *out, std::string_view name, int64_t tally, int64_t total)
{
	char line[LINE_SIZE + SHARE_TEXT_SIZE + 1];
	size_t size = 0;
	if (name.size() < LINE_SIZE) {
		std::memcpy(line, name.data(), name.size());
		size = name.size();
	} else {
		std::fwrite(name.data(), 1, name.size(), out);
	}
	line[size++] = ' ';
	size += format_share(share(tally, total), line + size);
	line[size++] = '\n';
	std::fwrite(line, 1, size, out);
}

// Writes the report of one data set: the table and the overflow merged in
// byte-wise order of names.
void report(FILE *out, Species *census, int distinct, const Overflow &overflow, int64_t total)
{
	std::qsort(census, static_cast<size_t>(distinct), sizeof(Species), compare);
	std::vector<Ranked> rest;
	rest.reserve(overflow.names.size());
	for (const auto &entry : overflow.names)
		rest.push_back(ranked(entry));
	std::sort(rest.begin(), rest.end(), before);

	int i = 0;
	size_t j = 0;
	while (i < distinct || j < rest.size()) {
		std::string_view name = i < distinct ? census[i].species_name : std::string_view();
		if (j == rest.size() || (i < distinct && name < rest[j].entry->first)) {
			print_line(out, name, census[i].tally, total);
			i++;
		} else {
			print_line(out, rest[j].entry->first, rest[j].entry->second, total);
			j++;
		}
	}
}

// Writes count empty lines, a block at a time.
void separators(FILE *out, int64_t count)
{
	char block[4096];
	std::memset(block, '\n', sizeof block);
	while (count > 0 && !std::ferror(out)) {
		size_t n = static_cast<size_t>(std::min<int64_t>(count, sizeof block));
		std::fwrite(block, 1, n, out);
		count -= static_cast<int64_t>(n);
	}
}

// Reports a failed read or write, error being its errno (0 when the library
// left none); returns the exit status for it.
int fail(FILE *err, const char *what, int error)
{
	if (error == 0)
		error = EIO;
	// A reader that went away is no news to anyone, as with other filters.
	if (error != EPIPE)
		std::fprintf(err, "census: %s: %s\n", what, std::strerror(error));
	return 1;
}

// The message for a count that could not be read.
const char *count_error(Count count)
{
	switch (count) {
	case Count::missing:
		return "missing count of data sets";
	case Count::not_number:
		return "input does not begin with a count of data sets";
	case Count::too_large:
		return "count of data sets does not fit a 32-bit integer";
	case Count::ok:
		break;
	}
	return "bad count of data sets";
}

} // namespace

int census_run(FILE *in_stream, FILE *out, FILE *err)
{
	Input in;
	in.stream = in_stream;
	Census census;
	Overflow overflow;
	int cases = 0;

	Count count = read_count(in, &cases);
	if (in.error != 0)
		return fail(err, "read error", in.error);
	if (count != Count::ok) {
		std::fprintf(err, "census: %s\n", count_error(count));
		return 1;
	}
	skip_line(in);
	skip_line(in);
	if (in.error != 0)
		return fail(err, "read error", in.error);

	for (int t = 0; t < cases; t++) {
		if (exhausted(in)) {
			// Every data set left is empty: only their separators remain.
			separators(out, int64_t{cases} - 1 - t);
			break;
		}
		int64_t total = 0;
		int distinct = 0;
		empty(overflow);
		std::string_view name;
		while (next_name(in, &name)) {
			if (name.empty())
				break;
			total++;
			count_name(name, &census, &distinct, overflow);
		}
		if (in.error != 0)
			return fail(err, "read error", in.error);
		report(out, census.species, distinct, overflow, total);
		if (t < cases - 1)
			std::putc('\n', out);
		if (std::ferror(out))
			return fail(err, "write error", errno);
	}
	if (std::fflush(out) != 0 || std::ferror(out))
		return fail(err, "write error", errno);
	return 0;
}
