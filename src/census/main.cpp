// SPDX-License-Identifier: ISC
// census: the share of each distinct name in each data set read from stdin.
#include <cstdio>
#include <unistd.h>

#include "census/run.h"
#include "census/input.h"
#include "common/output.h"
#include "common/system.h"

// Runs the filter over the standard streams. Arguments are ignored, as
// programs that run census expect; a person at a terminal, who may have
// typed census --help or census survey.txt, is told what census waits for,
// and how census read a framing that looks mistaken.
int main(int argc, char **)
{
	keep_console_open();
	binary_streams();
	if (is_terminal(STDIN_FILENO) && is_terminal(STDERR_FILENO))
		std::fprintf(stderr,
			     "census: reading data sets from standard input, the count first; %s ends the input "
			     "(arguments are ignored: census < survey.txt)\n",
			     END_KEYS);
	int status = census_run(STDIN_FILENO, STDOUT_FILENO, stderr, INPUT_SIZE, fresh_seed(), argc > 1,
				is_terminal(STDERR_FILENO));
	return close_stdout("census", status);
}
