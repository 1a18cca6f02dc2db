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

namespace {

// The bytes one read or write takes at most: the runtime's calls take an
// int count on Windows and a size_t elsewhere.
constexpr size_t MAX_TRANSFER = INT_MAX;

// The key used when the system has no randomness to give. The reports are
// the same; only names made to collide under it could slow census down:
// within the table's limits to a comparison with every record a line, as a
// linear scan costs, and past them not beyond a few groups and a logarithm.
constexpr uint64_t FIXED_SEED = 0x6a09e667f3bcc908u;

} // namespace

#if defined(_WIN32)

void binary_streams()
{
	_setmode(_fileno(stdin), _O_BINARY);
	_setmode(_fileno(stdout), _O_BINARY);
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
		return FIXED_SEED;
	return static_cast<uint64_t>(high) << 32 | low;
}

#else

void binary_streams()
{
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
	// boot, or where the call is missing, the fixed key does.
	if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
		return FIXED_SEED;
	return seed;
}

#endif
