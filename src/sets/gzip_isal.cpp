// SPDX-License-Identifier: ISC
// gzip's inflation through ISA-L's igzip (libisal-dev).
#include "sets/gzip.h"

#include <isa-l/igzip_lib.h>
#include <new>

const char *const GZIP_LIBRARY = "ISA-L";

struct Inflater {
	inflate_state state;
};

Inflater *start_inflater()
{
	auto *inflater = new Inflater;
	restart_inflater(inflater);
	return inflater;
}

void restart_inflater(Inflater *inflater)
{
	isal_inflate_init(&inflater->state);
	// Set after the init, which clears it, so each restart must set it again.
	inflater->state.crc_flag = ISAL_GZIP; // the header parsed, the trailer checked
}

void end_inflater(Inflater *inflater)
{
	delete inflater;
}

Inflated inflate_some(Inflater *inflater, const char **in, size_t *in_size, char **out, size_t *out_size)
{
	inflate_state &s = inflater->state;
	// The counts are kept so that what the library leaves can be taken from them: of 5,000,000,000
	// bytes this call offers 4,294,967,295, and a later one the rest.
	uint32_t in_now = part_32(*in_size), out_now = part_32(*out_size);
	s.next_in = reinterpret_cast<uint8_t *>(const_cast<char *>(*in));
	s.avail_in = in_now;
	s.next_out = reinterpret_cast<uint8_t *>(*out);
	s.avail_out = out_now;
	int got = isal_inflate(&s);
	pass_used(in, in_size, in_now - s.avail_in);
	pass_used(out, out_size, out_now - s.avail_out);
	// ISAL_NEED_DICT is above zero, so the sign test alone would let it pass as progress.
	if (got < 0 || got == ISAL_NEED_DICT)
		return Inflated::corrupt;
	return s.block_state == ISAL_BLOCK_FINISH ? Inflated::member_end : Inflated::more;
}
