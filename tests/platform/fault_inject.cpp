// SPDX-License-Identifier: ISC
// Preloaded into census by the stream tests: makes chosen calls fail.
//   FAULTS="read:2:EINTR write:1:EIO close:1:EIO" fails the second read of
//   standard input, the first write and the first close of standard output.
//   write:N:ZERO makes the Nth write write nothing and return 0, as some
//   devices do; alloc:N:ENOMEM fails the Nth large allocation: of 1 MiB
//   or more from malloc (the C++ runtime takes less at start), or of
//   64 KiB or more straight from the system with mmap (the overflow's
//   first block is one). new:N:LENGTH makes the Nth operator new of 1 MiB
//   or more throw std::length_error, as a vector's reserve does past the
//   most it can hold (the sort's, past 89 M names on a 32-bit machine);
//   new:N:ENOMEM throws std::bad_alloc.
//   FAULT_READ_MAX=N hands out at most N bytes a read, as a slow pipe would.

// It defines read itself, which fortified headers would define inline.
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Fault {
	char call[8];
	long nth;
	int error;
};

Fault faults[16];
int fault_count = -1;
long calls[5]; // read, write, close, large allocations, large operator news so far

constexpr int ZERO = -1;   // not an errno: the call returns 0 instead of failing
constexpr int LENGTH = -2; // not an errno: operator new throws std::length_error
constexpr size_t LARGE = size_t{1} << 20;
constexpr size_t LARGE_MAPPED = size_t{64} << 10;

// The errno a name in FAULTS stands for.
int error_named(const char *name)
{
	const struct {
		const char *name;
		int error;
	} known[] = {{"EINTR", EINTR}, {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EPIPE", EPIPE},
		     {"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM}, {"ZERO", ZERO},
		     {"LENGTH", LENGTH}};
	for (const auto &k : known)
		if (std::strcmp(k.name, name) == 0)
			return k.error;
	return EIO;
}

// Reads FAULTS once.
void load()
{
	if (fault_count >= 0)
		return;
	fault_count = 0;
	const char *wanted = std::getenv("FAULTS");
	if (wanted == nullptr)
		return;
	char copy[512];
	std::strncpy(copy, wanted, sizeof copy - 1);
	copy[sizeof copy - 1] = '\0';
	for (char *item = std::strtok(copy, " "); item != nullptr && fault_count < 16; item = std::strtok(nullptr, " ")) {
		char *first = std::strchr(item, ':');
		char *second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
		if (second == nullptr)
			continue;
		*first = *second = '\0';
		Fault &f = faults[fault_count++];
		std::strncpy(f.call, item, sizeof f.call - 1);
		f.nth = std::atol(first + 1);
		f.error = error_named(second + 1);
	}
}

// Counts one call and says how it is to fail: its errno, ZERO, or 0 when
// it is not to fail.
int failing(const char *call, int which)
{
	load();
	long nth = ++calls[which];
	for (int i = 0; i < fault_count; i++)
		if (std::strcmp(faults[i].call, call) == 0 && faults[i].nth == nth)
			return faults[i].error;
	return 0;
}

// Sets errno for a failure and returns the failing result.
template <typename T>
T failed(int error, T result)
{
	errno = error;
	return result;
}

template <typename F>
F next(const char *name)
{
	return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t read(int fd, void *buf, size_t count)
{
	static auto real = next<ssize_t (*)(int, void *, size_t)>("read");
	if (fd == 0) {
		if (int error = failing("read", 0))
			return failed<ssize_t>(error, -1);
		const char *most = std::getenv("FAULT_READ_MAX");
		if (most != nullptr && std::atol(most) > 0)
			count = count < std::strtoul(most, nullptr, 10) ? count : std::strtoul(most, nullptr, 10);
	}
	return real(fd, buf, count);
}

extern "C" ssize_t write(int fd, const void *buf, size_t count)
{
	static auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
	if (fd == 1) {
		if (int error = failing("write", 1))
			return error == ZERO ? 0 : failed<ssize_t>(error, -1);
	}
	return real(fd, buf, count);
}

extern "C" int close(int fd)
{
	static auto real = next<int (*)(int)>("close");
	if (fd == 1) {
		if (int error = failing("close", 2)) {
			real(fd);
			return failed(error, -1);
		}
	}
	return real(fd);
}

// glibc's own allocator, which this one stands in front of.
extern "C" void *__libc_malloc(size_t size);

extern "C" void *malloc(size_t size)
{
	if (size >= LARGE) {
		if (int error = failing("alloc", 3))
			return failed<void *>(error, nullptr);
	}
	return __libc_malloc(size);
}

extern "C" void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
	static auto real = next<void *(*)(void *, size_t, int, int, int, off_t)>("mmap");
	if (length >= LARGE_MAPPED && (flags & MAP_ANONYMOUS) != 0) {
		if (int error = failing("alloc", 3))
			return failed<void *>(error, MAP_FAILED);
	}
	return real(address, length, protection, flags, fd, offset);
}

// The containers' allocation, in front of the C++ runtime's own, found by
// its mangled name: operator new(unsigned long), or (unsigned int) where
// std::size_t is 32 bits.
void *operator new(std::size_t size)
{
	static auto real = next<void *(*)(std::size_t)>(sizeof(std::size_t) == 8 ? "_Znwm" : "_Znwj");
	if (size >= LARGE) {
		if (int error = failing("new", 4)) {
			if (error == LENGTH)
				throw std::length_error("vector::reserve");
			throw std::bad_alloc();
		}
	}
	return real(size);
}
