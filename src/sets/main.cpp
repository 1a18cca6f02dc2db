// SPDX-License-Identifier: ISC
// census-sets: census's input from the tables users have.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "sets/run.h"
#include "sets/options.h"
#include "common/system.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

#if defined(_WIN32)
// A path in UTF-16 for _wopen, as the narrow calls read it in the ANSI
// code page.
std::wstring wide(const std::string &utf8)
{
	int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
	std::wstring text(static_cast<size_t>(n > 0 ? n : 1), L'\0');
	MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), n);
	text.resize(text.size() - 1);
	return text;
}

// Windows hands main its arguments in the ANSI code page, where a column
// named in Greek or Polish is lost: they are taken as the system keeps
// them, in UTF-16, and made UTF-8, as the table's header is.
std::vector<std::string> arguments(int, char **)
{
	int argc = 0;
	wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
	std::vector<std::string> out;
	for (int k = 1; argv != nullptr && k < argc; k++) {
		int n = WideCharToMultiByte(CP_UTF8, 0, argv[k], -1, nullptr, 0, nullptr, nullptr);
		std::string text(static_cast<size_t>(n > 0 ? n : 1), '\0');
		WideCharToMultiByte(CP_UTF8, 0, argv[k], -1, text.data(), n, nullptr, nullptr);
		text.resize(text.size() - 1);
		out.push_back(text);
	}
	LocalFree(argv);
	return out;
}

// The file of a UTF-8 path, in binary mode, as a table's CR LF are its own.
int open_file(const std::string &path, int flags)
{
	return _wopen(wide(path).c_str(), flags | _O_BINARY, 0666);
}

// Empty on Windows, so that main is one for both systems.
void hold_standard_descriptors()
{
}
#else
// The arguments after the program's name, as the table's header is, UTF-8.
std::vector<std::string> arguments(int argc, char **argv)
{
	return std::vector<std::string>(argv + 1, argv + argc);
}

// open(2) of a path, so that main opens files alike on both systems.
int open_file(const std::string &path, int flags)
{
	return open(path.c_str(), flags, 0666);
}

// A standard descriptor the shell closed (>&-) is held by /dev/null, opened
// the other way, so that the groups' file cannot take its number and get
// census's input or the messages, and its reads or writes still fail.
void hold_standard_descriptors()
{
	for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
		if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
			open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
}
#endif

} // namespace

// Reads the table named, or standard input, and writes census's input.
int main(int argc, char **argv)
{
	hold_standard_descriptors();
	binary_streams();
	Options options;
	std::string why;
	if (!parse_options(arguments(argc, argv), options, &why)) {
		std::fprintf(stderr, "census-sets: %s\n%s\n", why.c_str(), SETS_USAGE);
		return 1;
	}
	if (options.help) {
		std::printf("%s\n", SETS_USAGE);
		return std::fflush(stdout) == 0 ? 0 : 1;
	}
	int in = STDIN_FILENO;
	if (!options.file.empty() && (in = open_file(options.file, O_RDONLY)) < 0) {
		std::fprintf(stderr, "census-sets: %s: %s\n", options.file.c_str(), std::strerror(errno));
		return 1;
	}
	// The groups' file is opened before the table is read, so that a
	// wrong path fails at once, not after a gigabyte.
	int groups = -1;
	if (!options.groups_file.empty() &&
		(groups = open_file(options.groups_file, O_WRONLY | O_CREAT | O_TRUNC)) < 0) {
		std::fprintf(stderr, "census-sets: %s: %s\n", options.groups_file.c_str(), std::strerror(errno));
		return 1;
	}
	int status = sets_run(options, in, STDOUT_FILENO, groups, stderr);
	if (groups != -1 && close(groups) != 0 && status == 0) {
		std::fprintf(stderr, "census-sets: %s: %s\n", options.groups_file.c_str(), std::strerror(errno));
		status = 1;
	}
	// Some failures to write show only when the descriptor is closed.
	if (close(STDOUT_FILENO) != 0 && status == 0 && errno != EBADF && errno != EINTR) {
		std::fprintf(stderr, "census-sets: write error: %s\n", std::strerror(errno));
		status = 1;
	}
	return status;
}
