// SPDX-License-Identifier: ISC
// census-sets: census's input from the tables users have.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "common/output.h"
#include "common/system.h"
#include "sets/options.h"
#include "sets/run.h"

// Reads the table named, or standard input, and writes census's input.
int main(int argc, char **argv)
{
	keep_console_open();
	hold_standard_descriptors();
	binary_streams();
	Options options;
	std::string why;
	if (!parse_options(utf8_arguments(argc, argv), options, &why)) {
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
	return close_stdout("census-sets", status);
}
