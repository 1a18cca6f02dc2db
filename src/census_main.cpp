// SPDX-License-Identifier: ISC
// census: the share of each distinct name in each data set read from stdin.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "census.h"
#include "system.h"

// Runs the filter over the standard streams; arguments are ignored.
int main()
{
	binary_streams();
	int status = census_run(STDIN_FILENO, STDOUT_FILENO, stderr);
	// Some failures to write show only when the descriptor is closed. A
	// descriptor that was never open has had nothing written to it.
	if (close(STDOUT_FILENO) != 0 && status == 0 && errno != EBADF && errno != EINTR) {
		std::fprintf(stderr, "census: write error: %s\n", std::strerror(errno));
		status = 1;
	}
	return status;
}
