// SPDX-License-Identifier: ISC
// In-memory files, for tests that drive the filter through descriptors.
#include "memory_files.h"

#include <cstdio>
#include <unistd.h>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include "census/run.h"
#include "common/system.h"

// Gives the tests descriptors that hold their data, so that code which reads and writes
// descriptors runs as it does on files. file_of fills a scratch file and rewinds it; run_census
// hands two of them to census_run, then collects through rest_of what was written and what was
// left unread.
int scratch_file()
{
#if defined(_WIN32)
	// The system makes the file, so that its name is ours alone.
	char folder[MAX_PATH], path[MAX_PATH];
	if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "cen", 0, path) == 0)
		return -1;
	// _O_TEMPORARY deletes the file once its last descriptor closes; _O_BINARY keeps line ends and
	// Ctrl+Z from being translated.
	return _open(path, _O_RDWR | _O_BINARY | _O_TEMPORARY);
#else
	return memfd_create("census-test", 0);
#endif
}

int file_of(std::string_view bytes)
{
	int fd = scratch_file();
	if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
		fd = -1;
	lseek(fd, 0, SEEK_SET);
	return fd;
}

std::string rest_of(int fd)
{
	std::string rest;
	char chunk[65536];
	for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
		rest.append(chunk, static_cast<size_t>(n));
	return rest;
}

Outcome run_census(std::string_view input, size_t block_size)
{
	int in = file_of(input);
	int out = file_of("");
	Outcome r;
	r.status = census_run(in, out, stderr, block_size, TEST_SEED);
	// Only out is rewound: in must stay at the offset census_run left, since r.left is read from
	// there.
	lseek(out, 0, SEEK_SET);
	r.out = rest_of(out);
	r.left = rest_of(in);
	close(in);
	close(out);
	return r;
}

std::string written(std::string_view text)
{
	std::string lines;
	for (char c : text)
		if (c == '\n')
			lines += LINE_END;
		else
			lines += c;
	return lines;
}
