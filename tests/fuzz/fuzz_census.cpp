// SPDX-License-Identifier: ISC
// libFuzzer target: the whole filter over one input, read once with the
// real block and once with a block of a few bytes, so that every line
// crosses refills; the two runs must agree byte for byte. (Each instruction
// set is compared with the model by the differential test.)
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "census/run.h"
#include "memory_files.h"

namespace {

// A descriptor of an in-memory file, emptied, at offset 0.
int fresh(int fd)
{
	ftruncate(fd, 0);
	lseek(fd, 0, SEEK_SET);
	return fd;
}

// census_run over data with a block of block_size bytes; its status, and
// its output in *out.
int run(const uint8_t *data, size_t size, size_t block_size, std::string *out)
{
	static int in = memfd_create("in", 0);
	static int output = memfd_create("out", 0);
	static FILE *sink = std::fopen("/dev/null", "w");
	fresh(in);
	if (write(in, data, size) != static_cast<ssize_t>(size))
		std::abort();
	lseek(in, 0, SEEK_SET);
	int status = census_run(in, fresh(output), sink, block_size, TEST_SEED);
	lseek(output, 0, SEEK_SET);
	*out = rest_of(output);
	return status;
}

// A huge count pads the report with empty lines: cap every file at 1 MB,
// so that both runs fail alike with the same first 1 MB written. Done at
// the first input, once libFuzzer has set its own signal handlers.
bool capped()
{
	std::signal(SIGXFSZ, SIG_IGN);
	rlimit most{size_t{1} << 20, size_t{1} << 20};
	return setrlimit(RLIMIT_FSIZE, &most) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool cap = capped();
	(void)cap;
	std::string small, whole;
	int whole_status = run(data, size, INPUT_SIZE, &whole);
	int small_status = run(data, size, 1 + size % 7, &small);
	if (small_status != whole_status || small != whole)
		std::abort();
	return 0;
}
