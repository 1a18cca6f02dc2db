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

#include "species_table.h"

namespace {

constexpr size_t BLOCK_SIZE = 64 * 1024;

// A stream read in blocks and handed out a line at a time.
struct Input {
	FILE *stream;
	char block[BLOCK_SIZE];
	size_t pos;        // first unread byte of block
	size_t len;        // bytes held in block
	bool ended;        // the stream has no more bytes
	int error;         // errno of a failed read, or 0
	std::string spill; // a line longer than the block, past the limits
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
			in.error = errno ? errno : EIO;
	}
	in.len += got;
	return got > 0;
}

// The next byte without taking it, or EOF at the end of input.
int peek(Input &in)
{
	if (in.pos == in.len && !refill(in))
		return EOF;
	return static_cast<unsigned char>(in.block[in.pos]);
}

// Reads the next line, its line feed and a carriage return before that
// dropped; false when the input ends before any byte.
bool next_line(Input &in, std::string_view *line)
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
				*line = in.spill;
			} else {
				*line = std::string_view(start, size);
			}
			if (lf != nullptr && !line->empty() && line->back() == '\r')
				line->remove_suffix(1);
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

// The name a line carries: its bytes before the first NUL.
std::string_view name_of(std::string_view line)
{
	size_t nul = line.find('\0');
	return nul == std::string_view::npos ? line : line.substr(0, nul);
}

// A record's share of its data set in percent, formed in extended precision.
double share(int64_t tally, int64_t total)
{
	long double percent = static_cast<long double>(tally) * 100.0L / static_cast<long double>(total);
	return static_cast<double>(percent);
}

using Overflowed = const Overflow::value_type *;

// Writes one report line.
void print_line(FILE *out, const char *name, int64_t tally, int64_t total)
{
	std::fprintf(out, "%s %.4f\n", name, share(tally, total));
}

// Writes the report of one data set: the table and the overflow merged in
// byte-wise order of names.
void report(FILE *out, Species *census, int distinct, const Overflow &overflow, int64_t total)
{
	std::qsort(census, static_cast<size_t>(distinct), sizeof(Species), compare);
	std::vector<Overflowed> rest;
	rest.reserve(overflow.size());
	for (const auto &entry : overflow)
		rest.push_back(&entry);
	std::sort(rest.begin(), rest.end(), [](Overflowed a, Overflowed b) { return a->first < b->first; });

	int i = 0;
	size_t j = 0;
	while (i < distinct || j < rest.size()) {
		if (j == rest.size() || (i < distinct && std::string_view(census[i].species_name) < rest[j]->first)) {
			print_line(out, census[i].species_name, census[i].tally, total);
			i++;
		} else {
			print_line(out, rest[j]->first.c_str(), rest[j]->second, total);
			j++;
		}
	}
}

// Reports a failed read or write; returns the exit status for it.
int fail(FILE *err, const char *what, int error)
{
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
	Input in{};
	in.stream = in_stream;
	Species census[MAX_SPECIES];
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

	for (int t = 0; t < cases; t++) {
		int64_t total = 0;
		int distinct = 0;
		overflow.clear();
		std::string_view line;
		while (next_line(in, &line)) {
			std::string_view name = name_of(line);
			if (name.empty())
				break;
			total++;
			count_name(name, census, &distinct, overflow);
		}
		if (in.error != 0)
			return fail(err, "read error", in.error);
		report(out, census, distinct, overflow, total);
		if (t < cases - 1)
			std::putc('\n', out);
		if (std::ferror(out))
			return fail(err, "write error", errno ? errno : EIO);
	}
	if (std::fflush(out) != 0 || std::ferror(out))
		return fail(err, "write error", errno ? errno : EIO);
	return 0;
}
