// SPDX-License-Identifier: ISC
// gzip's inflation, through the library the build found: ISA-L's igzip,
// the fastest where Debian has it, else zlib (bench/notes.md has the
// figures); a build with neither reads no gzip and says so.
#ifndef CENSUS_SETS_GZIP_H
#define CENSUS_SETS_GZIP_H

#include <cstddef>
#include <cstdint>

// One gzip member being inflated, as the library keeps it.
struct Inflater;

// The library's name, for the messages; nullptr when the build has none.
extern const char *const GZIP_LIBRARY;

// A new inflater, at the start of a member; nullptr when the build has no
// library. Memory the library cannot have is bad_alloc.
Inflater *start_inflater();

// The inflater set back to the start of a member, for the next one.
void restart_inflater(Inflater *inflater);

// Frees an inflater of start_inflater.
void end_inflater(Inflater *inflater);

// What inflate_some did: more when it needs more input or more room,
// member_end once the member's trailer, its CRC and length checked, is
// read, corrupt when the bytes are not gzip's or fail the check.
enum class Inflated { more, member_end, corrupt };

// The part of size that a library's 32-bit count can say.
inline uint32_t part_32(size_t size)
{
	return size < UINT32_MAX ? static_cast<uint32_t>(size) : UINT32_MAX;
}

// Moves *at and *size past the used bytes of a buffer a library read or
// filled.
template <typename Byte>
void pass_used(Byte **at, size_t *size, size_t used)
{
	*at += used;
	*size -= used;
}

// Inflates from *in (*in_size bytes) into *out (*out_size bytes of room),
// moving each past what it used; stops at a member's end.
Inflated inflate_some(Inflater *inflater, const char **in, size_t *in_size, char **out, size_t *out_size);

#endif
