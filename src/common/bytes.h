// SPDX-License-Identifier: ISC
// Eight bytes in a 64-bit word, searched a word at a time (SWAR) where no
// vectors serve: the record's name, the portable kernels, census-sets's
// byte search and its UTF-8 check. Always inlined, so that no instruction
// set's file holds a copy built with its flags for the linker to keep.
#ifndef CENSUS_BYTES_H
#define CENSUS_BYTES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint64_t ONES = 0x0101010101010101u; // 1 in every byte
constexpr uint64_t HIGH = 0x8080808080808080u; // each byte's top bit
constexpr uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fu; // all but each byte's top bit

// The eight bytes at p, byte k of memory in bits 8k to 8k + 7 on every
// machine, so that the first byte is the lowest, as the searches need.
[[gnu::always_inline]] inline uint64_t little_endian_word(const void *p)
{
	uint64_t word;
	std::memcpy(&word, p, sizeof word);
	return std::endian::native == std::endian::little ? word : __builtin_bswap64(word);
}

// The eight bytes at p as a big-endian number, so that numbers compare as
// the bytes do.
[[gnu::always_inline]] inline uint64_t big_endian_word(const void *p)
{
	return __builtin_bswap64(little_endian_word(p));
}

// The top bit of each zero byte of word, and no other: exact, as no byte
// borrows from the next.
[[gnu::always_inline]] inline uint64_t zero_bytes(uint64_t word)
{
	return ~(((word & LOW7) + LOW7) | word | LOW7);
}

// The top bit of each byte of word that is c, and no other.
[[gnu::always_inline]] inline uint64_t bytes_equal(uint64_t word, char c)
{
	return zero_bytes(word ^ (ONES * static_cast<unsigned char>(c)));
}

// The top bit of the first zero byte of word, and of none before it; a
// byte of 1 after a zero byte may be flagged too, as the borrow runs on.
// For a search that takes the first alone, such as the UTF-8 check, it
// takes two operations fewer than zero_bytes; the search for any of three
// bytes is shorter with bytes_equal, whose negations fold into one.
[[gnu::always_inline]] inline uint64_t first_zero_bytes(uint64_t word)
{
	return (word - ONES) & ~word & HIGH;
}

// The first byte of a little_endian_word whose top bit flags holds, which
// is not 0.
[[gnu::always_inline]] inline size_t first_flagged(uint64_t flags)
{
	return static_cast<size_t>(std::countr_zero(flags)) / 8;
}

#endif
