// SPDX-License-Identifier: ISC
// The operating system's calls, for POSIX and for Windows's C runtime.
#include "system.h"

#include <cerrno>
#include <climits>

#if defined(_WIN32)
#define _CRT_RAND_S // rand_s, the system's generator
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#else
#include <sys/random.h>
#include <unistd.h>
#endif

namespace {

// The runtime's calls take an int count on Windows and a size_t elsewhere.
constexpr size_t MOST = INT_MAX;

// The key used when the system has no randomness to give. The reports are
// the same; only names made to collide under it could slow census down,
// and past the table's limits not beyond a few groups and a logarithm.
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
	return _read(fd, into, static_cast<unsigned>(size < MOST ? size : MOST));
}

ptrdiff_t write_fd(int fd, const char *from, size_t size)
{
	int n = _write(fd, from, static_cast<unsigned>(size < MOST ? size : MOST));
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
		n = read(fd, into, size < MOST ? size : MOST);
	while (n < 0 && errno == EINTR);
	return n;
}

ptrdiff_t write_fd(int fd, const char *from, size_t size)
{
	ssize_t n;
	do
		n = write(fd, from, size < MOST ? size : MOST);
	while (n < 0 && errno == EINTR);
	return n;
}

void seek_back(int fd, uint64_t bytes)
{
	lseek(fd, -static_cast<off_t>(bytes), SEEK_CUR);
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
