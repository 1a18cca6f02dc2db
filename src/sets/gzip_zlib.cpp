// SPDX-License-Identifier: ISC
// gzip's inflation through zlib, where ISA-L is not to be had.
#include "sets/gzip.h"

#include <new>
#include <zlib.h>

const char *const GZIP_LIBRARY = "zlib";

struct Inflater {
	z_stream stream;
};

Inflater *start_inflater()
{
	auto *inflater = new Inflater{};
	// 16 more than the window's bits: a gzip header and trailer around it.
	if (inflateInit2(&inflater->stream, 16 + MAX_WBITS) != Z_OK) {
		delete inflater;
		throw std::bad_alloc();
	}
	return inflater;
}

void restart_inflater(Inflater *inflater)
{
	inflateReset(&inflater->stream);
}

void end_inflater(Inflater *inflater)
{
	inflateEnd(&inflater->stream);
	delete inflater;
}

Inflated inflate_some(Inflater *inflater, const char **in, size_t *in_size, char **out, size_t *out_size)
{
	z_stream &z = inflater->stream;
	uint32_t in_now = part_32(*in_size), out_now = part_32(*out_size);
	z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(*in));
	z.avail_in = in_now;
	z.next_out = reinterpret_cast<Bytef *>(*out);
	z.avail_out = out_now;
	int got = inflate(&z, Z_NO_FLUSH);
	pass_used(in, in_size, in_now - z.avail_in);
	pass_used(out, out_size, out_now - z.avail_out);
	if (got == Z_MEM_ERROR)
		throw std::bad_alloc();
	if (got == Z_STREAM_END)
		return Inflated::member_end;
	return got == Z_OK || got == Z_BUF_ERROR ? Inflated::more : Inflated::corrupt;
}
