// SPDX-License-Identifier: ISC
// Buffered output to a file descriptor.
#include "common/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "common/system.h"

namespace {

// Writes all size bytes, retrying after a signal and after a short write;
// false with out.error set when a write fails.
bool write_all(Output &out, const char *bytes, size_t size)
{
	while (size > 0 && out.error == 0) {
		ptrdiff_t n = write_fd(out.fd, bytes, size);
		if (n < 0) {
			out.error = errno;
			continue;
		}
		if (n == 0) { // some devices say so instead of failing: no progress either way
			out.error = EIO;
			continue;
		}
		bytes += n;
		size -= static_cast<size_t>(n);
	}
	return out.error == 0;
}

} // namespace

void put(Output &out, const char *bytes, size_t size)
{
	if (out.used + size > out.size) {
		if (!flush(out))
			return;
		if (size > out.size) { // too big to be worth a copy
			write_all(out, bytes, size);
			return;
		}
	}
	std::memcpy(out.block + out.used, bytes, size);
	out.used += size;
}

bool flush(Output &out)
{
	if (out.used > 0 && out.error == 0)
		write_all(out, out.block, out.used);
	out.used = 0;
	return out.error == 0;
}

int close_stdout(const char *program, int status)
{
	// A descriptor that was never open has had nothing written to it.
	if (close(STDOUT_FILENO) != 0 && status == 0 && errno != EBADF && errno != EINTR) {
		std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(errno));
		status = 1;
	}
	return status;
}
