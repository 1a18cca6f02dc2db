// SPDX-License-Identifier: ISC
// The operating system's calls, for POSIX and for Windows's C runtime.
#include "system.h"

#include <cerrno>
#include <climits>

#if defined(_WIN32)
#define _CRT_RAND_S // rand_s, the system's generator
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>
#endif
// After the platform's headers: rand_s is declared only for those that
// ask before the C runtime's headers are first read.
#include <chrono>
#include <cstring>
#if defined(__linux__)
#include <sys/auxv.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

// The bytes one read or write takes at most: the runtime's calls take an
// int count on Windows and a size_t elsewhere.
constexpr size_t MAX_TRANSFER = INT_MAX;

// A key for when the system has no randomness to give (an old kernel, a
// seccomp filter), hashed from what differs from run to run and is hard
// to guess from outside, so that no list made in advance fits it: the
// clocks, the process id, addresses that ASLR moves, the CPU's cycle
// counter, and on Linux the 16 random bytes the kernel hands every
// process at its start. The reports do not depend on it.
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
	parts.id = GetCurrentProcessId();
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

} // namespace

#if defined(_WIN32)

void binary_streams()
{
	_setmode(_fileno(stdin), _O_BINARY);
	_setmode(_fileno(stdout), _O_BINARY);
}

bool is_terminal(int fd)
{
	DWORD mode;
	auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
	return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

ptrdiff_t read_fd(int fd, char *into, size_t size)
{
	return _read(fd, into, static_cast<unsigned>(size < MAX_TRANSFER ? size : MAX_TRANSFER));
}

size_t text_length(const char *bytes, size_t size)
{
	const void *end = std::memchr(bytes, 0x1a, size);
	return end == nullptr ? size : static_cast<size_t>(static_cast<const char *>(end) - bytes);
}

ptrdiff_t write_fd(int fd, const char *from, size_t size)
{
	int n = _write(fd, from, static_cast<unsigned>(size < MAX_TRANSFER ? size : MAX_TRANSFER));
	// The runtime gives EINVAL for a pipe whose reader has gone; the
	// system's own code says so.
	const unsigned long broken_pipe = 109, no_data = 232, not_connected = 233;
	if (n < 0 && (_doserrno == broken_pipe || _doserrno == no_data || _doserrno == not_connected))
		errno = EPIPE;
	return n;
}

void seek_back(int fd, uint64_t bytes)
{
	_lseeki64(fd, -static_cast<int64_t>(bytes), SEEK_CUR);
}

void *large_block(size_t bytes)
{
	return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void free_large_block(void *block, size_t)
{
	VirtualFree(block, 0, MEM_RELEASE);
}

uint64_t fresh_seed()
{
	unsigned high, low;
	if (rand_s(&high) != 0 || rand_s(&low) != 0)
		return process_seed();
	return static_cast<uint64_t>(high) << 32 | low;
}

#else

void binary_streams()
{
}

bool is_terminal(int fd)
{
	return isatty(fd) == 1;
}

ptrdiff_t read_fd(int fd, char *into, size_t size)
{
	ssize_t n;
	do
		n = read(fd, into, size < MAX_TRANSFER ? size : MAX_TRANSFER);
	while (n < 0 && errno == EINTR);
	return n;
}

size_t text_length(const char *, size_t size)
{
	return size;
}

ptrdiff_t write_fd(int fd, const char *from, size_t size)
{
	ssize_t n;
	do
		n = write(fd, from, size < MAX_TRANSFER ? size : MAX_TRANSFER);
	while (n < 0 && errno == EINTR);
	return n;
}

void seek_back(int fd, uint64_t bytes)
{
	lseek(fd, -static_cast<off_t>(bytes), SEEK_CUR);
}

// Huge pages hold 2 MiB on x86-64 and, as a rule, on arm64.
constexpr size_t HUGE_PAGE = size_t{2} << 20;

void *large_block(size_t bytes)
{
	if (bytes < HUGE_PAGE) {
		void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		return block == MAP_FAILED ? nullptr : block;
	}
	// Huge pages need blocks on their bounds: map a page more and give
	// back the ends that do not fall on them.
	size_t whole = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
	void *mapped = mmap(nullptr, whole + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (mapped == MAP_FAILED)
		return nullptr;
	auto *start = static_cast<char *>(mapped);
	size_t skip = (HUGE_PAGE - reinterpret_cast<uintptr_t>(start) % HUGE_PAGE) % HUGE_PAGE;
	char *block = start + skip;
	if (skip > 0)
		munmap(start, skip);
	if (size_t after = HUGE_PAGE - skip; after > 0)
		munmap(block + whole, after);
#if defined(MADV_HUGEPAGE)
	madvise(block, whole, MADV_HUGEPAGE); // a hint: without it the block works all the same
#endif
	return block;
}

void free_large_block(void *block, size_t bytes)
{
	if (bytes >= HUGE_PAGE)
		bytes = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
	munmap(block, bytes);
}

uint64_t fresh_seed()
{
	uint64_t seed;
	// A few bytes never block once the system has started; early in a
	// boot, or where the call is missing or refused, the process's own key does.
	if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
		return process_seed();
	return seed;
}

#endif
