// SPDX-License-Identifier: ISC
// A table's bytes through its layers: the descriptor's, gzip's inflation
// of them, UTF-16 made UTF-8.
#include "sets/source.h"

#include <cerrno>

#include "common/system.h"
#include "sets/encoding.h"

namespace {

constexpr size_t RAW_SIZE = size_t{256} * 1024; // bytes of a layer's read from below

// Fails the read with the fault's message.
ptrdiff_t faulty(Source &s, const std::string &why)
{
	s.fault = why;
	errno = EILSEQ;
	return -1;
}

// Makes s.raw hold bytes not used yet, reading from fd once it has none;
// the bytes it holds, 0 at the end, or -1 with errno set.
ptrdiff_t fill_raw(Source &s, int fd)
{
	if (s.raw_pos < s.raw.size())
		return static_cast<ptrdiff_t>(s.raw.size() - s.raw_pos);
	s.raw_pos = 0;
	if (s.raw_ended) {
		s.raw.clear();
		return 0;
	}
	s.raw.resize(RAW_SIZE); // a size once: later resizes keep the capacity and zero nothing
	ptrdiff_t got = read_fd(fd, s.raw.data(), RAW_SIZE);
	s.raw.resize(got > 0 ? static_cast<size_t>(got) : 0);
	s.raw_ended = got <= 0;
	return got;
}

// Up to size bytes from the raw bytes kept, else straight from fd.
ptrdiff_t raw_bytes(Source &s, int fd, char *into, size_t size)
{
	if (s.raw_pos == s.raw.size()) {
		if (s.raw_ended)
			return 0;
		ptrdiff_t got = read_fd(fd, into, size);
		s.raw_ended = got <= 0;
		return got;
	}
	size_t n = s.raw.copy(into, size, s.raw_pos);
	s.raw_pos += n;
	return static_cast<ptrdiff_t>(n);
}

// Up to size bytes inflated from the gzip members of the raw bytes, one
// after another, as gzip -d writes them.
ptrdiff_t gzip_bytes(Source &s, int fd, char *into, size_t size)
{
	char *out = into;
	size_t room = size;
	while (room > 0) {
		ptrdiff_t held = fill_raw(s, fd);
		if (held < 0)
			return -1;
		if (held == 0) {
			if (s.member_open)
				return faulty(s, "the gzip data ends before its end: is the file cut short?");
			break;
		}
		if (!s.member_open) {
			if (s.raw[s.raw_pos] != '\x1f')
				return faulty(s, "the gzip data is followed by bytes that are not gzip's");
			restart_inflater(s.inflater);
			s.member_open = true;
		}
		const char *in = s.raw.data() + s.raw_pos;
		auto in_size = static_cast<size_t>(held);
		Inflated got = inflate_some(s.inflater, &in, &in_size, &out, &room);
		s.raw_pos = static_cast<size_t>(in - s.raw.data());
		if (got == Inflated::corrupt)
			return faulty(s, "the gzip data is corrupt: it fails gzip's own checks");
		if (got == Inflated::member_end)
			s.member_open = false;
		else if (out > into && in_size > 0)
			break; // out of room: what it made is enough for now
	}
	return out - into;
}

// The layer under UTF-16's: gzip's, or the raw bytes.
ptrdiff_t plain_bytes(Source &s, int fd, char *into, size_t size)
{
	return s.inflater != nullptr ? gzip_bytes(s, fd, into, size) : raw_bytes(s, fd, into, size);
}

// Up to size bytes of UTF-8 made from the UTF-16 below, at least 4 a call:
// a character may need that many.
ptrdiff_t utf16_bytes(Source &s, int fd, char *into, size_t size)
{
	for (;;) {
		size_t held = s.units.size() - s.units_pos, used = 0;
		bool unpaired = false;
		size_t made = utf16_to_utf8(s.units.data() + s.units_pos, held, s.big_endian, into, size, &used, &unpaired);
		s.units_pos += used;
		s.units_read += used;
		if (unpaired)
			return faulty(s, "the UTF-16 holds half a character (an unpaired surrogate) at byte " +
				std::to_string(s.units_read));
		if (made > 0)
			return static_cast<ptrdiff_t>(made);
		// Fewer bytes than a character: read more after them.
		s.units.erase(0, s.units_pos);
		s.units_pos = 0;
		size_t had = s.units.size();
		s.units.resize(had + RAW_SIZE);
		ptrdiff_t got = plain_bytes(s, fd, s.units.data() + had, RAW_SIZE);
		s.units.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
		if (got < 0)
			return -1;
		if (got == 0) {
			if (had == 0)
				return 0;
			return faulty(s, "the UTF-16 ends in half a character, at byte " + std::to_string(s.units_read));
		}
	}
}

} // namespace

ptrdiff_t read_source(Source &s, int fd, char *into, size_t size)
{
	if (!s.utf16)
		return plain_bytes(s, fd, into, size);
	// Room for less than a character: one made aside, then handed out.
	if (s.spare.empty() && size < UTF8_MOST) {
		char one[UTF8_MOST];
		ptrdiff_t got = utf16_bytes(s, fd, one, sizeof one);
		if (got <= 0)
			return got;
		s.spare.assign(one, static_cast<size_t>(got));
	}
	if (s.spare.empty())
		return utf16_bytes(s, fd, into, size);
	size_t n = s.spare.copy(into, size);
	s.spare.erase(0, n);
	return static_cast<ptrdiff_t>(n);
}

void close_source(Source &s)
{
	end_inflater(s.inflater);
	s.inflater = nullptr;
}
