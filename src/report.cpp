// SPDX-License-Identifier: ISC
// The report of a data set: each name with its share, in byte order.
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Writes units ten-thousandths as a number with four decimals; returns the
// bytes written.
size_t write_units(uint64_t units, char *text)
{
	char digits[24];
	size_t n = 0;
	for (uint64_t whole = units / 10000; n == 0 || whole != 0; whole /= 10)
		digits[n++] = static_cast<char>('0' + whole % 10);
	size_t size = 0;
	while (n > 0)
		text[size++] = digits[--n];
	text[size++] = '.';
	auto fraction = static_cast<unsigned>(units % 10000);
	for (unsigned place = 1000; place > 0; place /= 10)
		text[size++] = static_cast<char>('0' + fraction / place % 10);
	return size;
}

} // namespace

double share(int64_t tally, int64_t total)
{
	long double percent = static_cast<long double>(tally) * 100.0L / static_cast<long double>(total);
	return static_cast<double>(percent);
}

// printf's "%.4f" rounds the exact binary value to the nearest multiple of
// 0.0001, ties to even. For a share that is plain integer work: the value is
// mantissa * 2^-(1075 - exponent), so value * 10^4 = mantissa * 625 /
// 2^shift with shift = 1075 - exponent - 4; the product fits 64 bits, and
// the bits shifted out are the remainder.
size_t format_share(double value, char *text)
{
	if (!(value >= 0 && value < 1e9) || std::signbit(value)) // not a share: leave it to printf
		return static_cast<size_t>(std::snprintf(text, SHARE_TEXT_SIZE, "%.4f", value));

	uint64_t bits;
	std::memcpy(&bits, &value, sizeof bits);
	int exponent = static_cast<int>(bits >> 52);
	uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
	if (exponent != 0)
		mantissa |= uint64_t{1} << 52;
	else
		exponent = 1; // subnormal
	int shift = 1075 - exponent - 4; // at least 19 below 1e9

	uint64_t scaled = mantissa * 625; // below 2^63
	uint64_t units = 0;               // value * 10^4, rounded
	if (shift < 64) {
		units = scaled >> shift;
		uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
		uint64_t half = uint64_t{1} << (shift - 1);
		if (rest > half || (rest == half && (units & 1) != 0))
			units++;
	}
	return write_units(units, text);
}

// The value is q = tally * 10^6 / total ten-thousandths, give or take the
// two roundings of share(), which move it by less than q * 2^-52 < 2^-32.
// So unless q lies within 2^-32 of a half, rounding q in integers gives
// printf's digits. The test below keeps a wider margin, 2^-21, and leaves
// everything near a half, ties among them, to format_share.
size_t share_text(int64_t tally, int64_t total, char *text)
{
	const int64_t limit = int64_t{1} << 40; // keeps tally * 10^6 * 2^20 in 64 bits
	if (total <= 0 || tally < 0 || tally > total || total >= limit)
		return format_share(share(tally, total), text);
	uint64_t n = static_cast<uint64_t>(tally) * 1000000;
	uint64_t t = static_cast<uint64_t>(total);
	uint64_t units = n / t;
	uint64_t rest = n % t;
	uint64_t off_half = 2 * rest > t ? 2 * rest - t : t - 2 * rest; // |q - half| * 2t
	if ((off_half << 20) <= t)
		return format_share(share(tally, total), text);
	return write_units(units + (2 * rest > t), text);
}

namespace {

// An overflow entry for sorting, with the first sixteen bytes of its name,
// zero padded, as two big-endian numbers: most comparisons end there,
// without a trip to the name itself.
struct Ranked {
	uint64_t head[2];
	uint32_t ref;
};

// The ranking of one overflow entry.
Ranked ranked(const Overflow &overflow, uint32_t ref)
{
	std::string_view name = name_of(overflow, entry_at(overflow.arena, ref));
	Ranked r{{0, 0}, ref};
	for (size_t i = 0; i < 16; i++) {
		unsigned byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
		r.head[i / 8] = r.head[i / 8] << 8 | byte;
	}
	return r;
}

// The overflow's entries in byte order. Heads that differ order their
// names as byte_order does, since names hold no NUL; equal heads leave it
// to byte_order.
std::vector<Ranked> sorted_entries(const Overflow &overflow)
{
	std::vector<Ranked> rest;
	rest.reserve(overflow.count);
	for (uint32_t ref = first_entry(overflow); ref != 0; ref = next_entry(overflow, ref))
		rest.push_back(ranked(overflow, ref));
	auto name = [&overflow](const Ranked &r) { return name_of(overflow, entry_at(overflow.arena, r.ref)); };
	std::sort(rest.begin(), rest.end(), [&name](const Ranked &a, const Ranked &b) {
		if (a.head[0] != b.head[0])
			return a.head[0] < b.head[0];
		if (a.head[1] != b.head[1])
			return a.head[1] < b.head[1];
		return byte_order(name(a), name(b)) < 0;
	});
	return rest;
}

// Writes one report line: the name, a space and its share.
void print_line(Output &out, std::string_view name, int64_t tally, int64_t total)
{
	char line[LINE_SIZE + SHARE_TEXT_SIZE + 1];
	size_t size = 0;
	if (name.size() < LINE_SIZE) {
		std::memcpy(line, name.data(), name.size());
		size = name.size();
	} else {
		put(out, name.data(), name.size());
	}
	line[size++] = ' ';
	size += share_text(tally, total, line + size);
	line[size++] = '\n';
	put(out, line, size);
}

} // namespace

void report(Output &out, Census *census, int distinct, Overflow &overflow, int64_t total)
{
	Species *species = census->species;
	std::qsort(species, static_cast<size_t>(distinct), sizeof(Species), compare);
	drop_slots(overflow); // counting is done: their room goes to the sort
	std::vector<Ranked> rest = sorted_entries(overflow);

	int i = 0;
	size_t j = 0;
	while (i < distinct || j < rest.size()) {
		std::string_view name = i < distinct ? species[i].species_name : std::string_view();
		std::string_view other = j < rest.size() ? name_of(overflow, entry_at(overflow.arena, rest[j].ref)) : name;
		if (j == rest.size() || (i < distinct && byte_order(name, other) < 0)) {
			print_line(out, name, species[i].tally, total);
			i++;
		} else {
			print_line(out, other, entry_at(overflow.arena, rest[j].ref)->tally, total);
			j++;
		}
	}
}

void separators(Output &out, int64_t count)
{
	char block[4096];
	std::memset(block, '\n', sizeof block);
	while (count > 0 && out.error == 0) {
		size_t n = static_cast<size_t>(std::min<int64_t>(count, sizeof block));
		put(out, block, n);
		count -= static_cast<int64_t>(n);
	}
}
