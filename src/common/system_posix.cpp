// SPDX-License-Identifier: ISC
// The operating system's calls on POSIX systems.
#include "common/system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/system_common.h"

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

int64_t file_bytes_after(int fd)
{
	struct stat file;
	off_t at = lseek(fd, 0, SEEK_CUR);
	if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || at < 0)
		return -1;
	return file.st_size - at;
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
	// boot, or where the call is missing or refused, the process's own seed does.
	if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
		return process_seed();
	return seed;
}

std::vector<std::string> utf8_arguments(int argc, char **argv)
{
	return std::vector<std::string>(argv + 1, argv + argc);
}

int open_file(const std::string &path, int flags)
{
	return open(path.c_str(), flags, 0666);
}

void keep_console_open()
{
}

void hold_standard_descriptors()
{
	for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
		if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
			open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
}
