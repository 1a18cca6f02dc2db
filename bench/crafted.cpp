// SPDX-License-Identifier: ISC
// Prints COUNT distinct names of 16 printable bytes made to collide in one
// of census's hashes, for the benchmark:
//   crafted COUNT SEED           one and the same 64-bit hash under the
//                                multiply-xor hash census had before XXH3
//   crafted COUNT SEED top16     the same top 16 bits, the table's
//                                fingerprint, under XXH3 with the key 0
//   crafted COUNT SEED low14     the same low 14 bits, the group a probe of
//                                the overflow's slots starts at for up to
//                                16384 groups, under XXH3 with the key 0
// census keys its hash afresh for every run, so the last two are names made
// by someone who knew a key that is not the one in use.
// A 16-byte name is the words w0, w1 (w2 = w3 = 0), and its hash is
// w0 * M0 ^ w1 * M1. M1 is odd, so for any w0 one w1 gives the target:
// w1 = (target ^ w0 * M0) * M1^-1. About one w1 in 3300 is all printable
// (94 of 256 byte values, eight bytes), so a name costs a few thousand
// tries: under a second for 100 000 names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

constexpr uint64_t M0 = 0x9e3779b97f4a7c15u;
constexpr uint64_t M1 = 0xbf58476d1ce4e5b9u;

uint64_t inverse(uint64_t odd)
{
	uint64_t x = odd; // right to 3 bits; each Newton step doubles them
	for (int i = 0; i < 5; i++)
		x *= 2 - odd * x;
	return x;
}

uint64_t splitmix(uint64_t &state)
{
	uint64_t z = (state += 0x9e3779b97f4a7c15u);
	z = (z ^ z >> 30) * 0xbf58476d1ce4e5b9u;
	z = (z ^ z >> 27) * 0x94d049bb133111ebu;
	return z ^ z >> 31;
}

constexpr uint64_t ONES = 0x0101010101010101u;
constexpr uint64_t HIGHS = 0x8080808080808080u;

// Every byte from '!' to '~': no space, so that no tool's field splitting
// trims a name. Bytes over 0x7f or under 0x21 show in their high bits,
// without a branch a byte.
bool printable(uint64_t w)
{
	uint64_t under = (w - ONES * 0x21) & ~w & HIGHS;
	uint64_t over = ((w + ONES * (127 - 0x7e)) | w) & HIGHS;
	return (under | over) == 0;
}

// Eight random printable bytes from one random word, a byte of it each.
uint64_t printable_word(uint64_t &state)
{
	uint64_t r = splitmix(state), w = 0;
	for (int k = 0; k < 8; k++)
		w |= (0x21 + ((r >> 8 * k & 0xff) * 94 >> 8)) << 8 * k;
	return w;
}

} // namespace

// Prints count names of random printable bytes whose XXH3 hashes under the
// key 0 agree with the first one's in the bits of mask.
int sharing_bits(long count, uint64_t state, uint64_t mask)
{
	std::unordered_set<std::string> seen;
	bool first = true;
	uint64_t want = 0;
	for (long made = 0; made < count;) {
		uint64_t w[2] = {printable_word(state), printable_word(state)};
		uint64_t kept = XXH3_64bits_withSeed(w, 16, 0) & mask;
		if (first)
			want = kept, first = false;
		if (kept != want)
			continue;
		std::string name(reinterpret_cast<const char *>(w), 16);
		if (!seen.insert(name).second)
			continue;
		name += '\n';
		std::fwrite(name.data(), 1, name.size(), stdout);
		made++;
	}
	return std::fflush(stdout) == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
	if (argc != 3 && argc != 4) {
		std::fputs("usage: crafted COUNT SEED [top16|low14]\n", stderr);
		return 2;
	}
	long count = std::strtol(argv[1], nullptr, 10);
	uint64_t state = std::strtoull(argv[2], nullptr, 10);
	if (argc == 4)
		return sharing_bits(count, state, std::strcmp(argv[3], "top16") == 0 ? uint64_t{0xffff} << 48 : 0x3fff);
	const uint64_t target = splitmix(state);
	const uint64_t inv = inverse(M1);
	std::unordered_set<uint64_t> seen;
	for (long made = 0; made < count;) {
		uint64_t w0 = printable_word(state);
		uint64_t w1 = (target ^ w0 * M0) * inv;
		if (!printable(w1) || !seen.insert(w0).second)
			continue;
		char name[17];
		std::memcpy(name, &w0, 8); // little-endian, as the key reads it
		std::memcpy(name + 8, &w1, 8);
		name[16] = '\n';
		std::fwrite(name, 1, 17, stdout);
		made++;
	}
	return std::fflush(stdout) == 0 ? 0 : 1;
}
