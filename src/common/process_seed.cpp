// SPDX-License-Identifier: ISC
// The process's own seed, for when the system has no randomness to give.
#include "common/system_common.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/auxv.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "common/xxh3.h"

// The clocks, the process id, addresses that ASLR moves, the CPU's cycle
// counter, and on Linux the 16 random bytes the kernel hands every
// process at its start, hashed together.
uint64_t process_seed()
{
	struct {
		int64_t wall, steady;
		uint64_t id, stack, program, thread, cycles;
		unsigned char kernel[16];
	} parts{};
	parts.wall = std::chrono::system_clock::now().time_since_epoch().count();
	parts.steady = std::chrono::steady_clock::now().time_since_epoch().count();
#if defined(_WIN32)
	parts.id = static_cast<uint64_t>(_getpid());
#else
	parts.id = static_cast<uint64_t>(getpid());
#endif
	parts.stack = reinterpret_cast<uintptr_t>(&parts);
	parts.program = reinterpret_cast<uintptr_t>(&process_seed);
	parts.thread = reinterpret_cast<uintptr_t>(&errno);
#if defined(__x86_64__) || defined(__i386__)
	parts.cycles = __rdtsc();
#elif defined(__aarch64__)
	__asm__ volatile("mrs %0, cntvct_el0" : "=r"(parts.cycles));
#endif
#if defined(__linux__)
	// The kernel gives the bytes' address as a number.
	if (const auto *kernel = reinterpret_cast<const void *>(getauxval(AT_RANDOM))) // NOLINT(performance-no-int-to-ptr)
		std::memcpy(parts.kernel, kernel, sizeof parts.kernel);
#endif
	return XXH3_64bits(&parts, sizeof parts);
}
