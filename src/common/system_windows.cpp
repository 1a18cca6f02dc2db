// SPDX-License-Identifier: ISC
// The operating system's calls on Windows, through its C runtime.
#define _CRT_RAND_S // NOLINT(bugprone-reserved-identifier): the runtime declares rand_s for it
#include "common/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "common/system_common.h"

std::wstring wide(const std::string &utf8)
{
	int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
	std::wstring text(static_cast<size_t>(n > 0 ? n : 1), L'\0');
	MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), n);
	text.resize(text.size() - 1);
	return text;
}

namespace {

// Asks for Enter in the console and waits for it, a line read from the
// console itself, whatever standard input was.
void wait_for_enter()
{
	HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
		OPEN_EXISTING, 0, nullptr);
	if (in == INVALID_HANDLE_VALUE)
		return;
	std::fputs("\nPress Enter to close this window.", stderr);
	std::fflush(stderr);
	FlushConsoleInputBuffer(in); // no key typed before counts
	SetConsoleMode(in, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
	wchar_t key = 0;
	DWORD got = 0;
	while (ReadConsoleW(in, &key, 1, &got, nullptr) != 0 && got == 1 && key != L'\r' && key != L'\n') {
	}
	CloseHandle(in);
}

} // namespace

void binary_streams()
{
	_setmode(_fileno(stdin), _O_BINARY);
	_setmode(_fileno(stdout), _O_BINARY);
}

bool is_terminal(int fd)
{
	DWORD mode;
	// The runtime gives the descriptor's handle as a number.
	auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd)); // NOLINT(performance-no-int-to-ptr)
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

int64_t file_bytes_after(int fd)
{
	struct _stati64 file;
	int64_t at = _lseeki64(fd, 0, SEEK_CUR);
	if (_fstati64(fd, &file) != 0 || (file.st_mode & _S_IFMT) != _S_IFREG || at < 0)
		return -1;
	return file.st_size - at;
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

int open_file(const std::string &path, int flags)
{
	return _wopen(wide(path).c_str(), flags | _O_BINARY, 0666);
}

void hold_standard_descriptors()
{
}

void keep_console_open()
{
	DWORD processes[2];
	DWORD mode;
	// The console's processes: this one alone when it was made for it.
	if (GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0)
		std::atexit(wait_for_enter);
}
