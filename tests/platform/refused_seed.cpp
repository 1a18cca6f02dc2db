// SPDX-License-Identifier: ISC
// Prints the names' hash seed that fresh_seed draws when the system
// refuses its randomness, as an old kernel or a seccomp filter refuses
// getrandom: refused_seed.sh runs it twice, and the seeds must differ.
#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "common/system.h"

namespace {

int refusals = 0;

} // namespace

#if defined(_WIN32)
#include <cstdlib>

// MinGW's rand_s is called through this pointer, which its runtime would
// otherwise set; this one refuses.
extern "C" errno_t refused_rand_s(unsigned *)
{
	refusals++;
	return EINVAL;
}
extern "C" [[gnu::used]] errno_t (*__MINGW_IMP_SYMBOL(rand_s))(unsigned *) = refused_rand_s;
#else
#include <sys/random.h>

// Stands in for the C library's, as a filter that refuses the call would.
extern "C" ssize_t getrandom(void *, size_t, unsigned)
{
	refusals++;
	errno = ENOSYS;
	return -1;
}
#endif

int main()
{
	uint64_t seed = fresh_seed();
	if (refusals == 0) {
		std::fputs("refused_seed: the system's randomness was never asked for\n", stderr);
		return 1;
	}
	std::printf("%016" PRIx64 "\n", seed);
	return 0;
}
