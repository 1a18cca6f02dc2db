// libFuzzer target: the whole filter over one input, its output discarded.
#include <cstdint>
#include <cstdio>

#include "census.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static FILE *sink = std::fopen("/dev/null", "w");
	// fmemopen refuses an empty buffer; /dev/null reads as empty input.
	FILE *in = size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
	if (in == nullptr || sink == nullptr)
		return 0;
	census_run(in, sink, sink);
	std::fclose(in);
	std::clearerr(sink);
	return 0;
}
