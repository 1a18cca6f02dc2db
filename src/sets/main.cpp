// SPDX-License-Identifier: ISC
// census-sets: census's input from the tables users have.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "common/output.h"
#include "common/replacing.h"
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
		std::fprintf(stderr, "census-sets: %s\n%s\n", why.c_str(), SETS_TRY);
		return 1;
	}
	if (options.help || options.version) {
		std::fputs(options.help ? SETS_HELP : "census-sets " CENSUS_VERSION "\n", stdout);
		return std::fflush(stdout) == 0 ? close_stdout("census-sets", 0) : 1;
	}
	int in = STDIN_FILENO;
	if (!options.file.empty() && (in = open_file(options.file, O_RDONLY)) < 0) {
		std::fprintf(stderr, "census-sets: %s: %s\n", options.file.c_str(), std::strerror(errno));
		return 1;
	}
	// A person who typed the command without a file is told what it waits
	// for, as census tells one.
	if (options.file.empty() && is_terminal(STDIN_FILENO) && is_terminal(STDERR_FILENO))
		std::fprintf(stderr, "census-sets: reading the table from standard input, its header row first; %s ends "
			"it (a file is read when named: census-sets -n Species survey.csv)\n", END_KEYS);
	// The groups' file is checked before the table is read, so that a
	// wrong path fails at once, not after a gigabyte; it is written only
	// once the whole table is read.
	Replacement groups;
	if (!options.groups_file.empty()) {
		if (same_file(in, options.groups_file)) {
			std::fprintf(stderr, "census-sets: -l %s names the table being read, which the groups would replace\n",
				options.groups_file.c_str());
			return 1;
		}
		if (int error = prepare_replacement(options.groups_file, &groups); error != 0) {
			std::fprintf(stderr, "census-sets: %s: %s\n", options.groups_file.c_str(), std::strerror(error));
			return 1;
		}
	}
	int status = sets_run(options, in, STDOUT_FILENO, options.groups_file.empty() ? nullptr : &groups, stderr);
	return close_stdout("census-sets", status);
}
