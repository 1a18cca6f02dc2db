// SPDX-License-Identifier: ISC
// census with its per-line loops held to one instruction set, so that the
// differential test can run every variant this CPU has:
//   census_with avx2 < input
// names the sets it is built with, in the order of choice:
//   census_with sets
// and the set the program itself would choose on this CPU:
//   census_with chosen
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "census/run.h"
#include "kernel_probes.h"
#include "common/system.h"

int main(int argc, char **argv)
{
	if (argc == 2 && std::strcmp(argv[1], "chosen") == 0)
		return std::puts(set_in_use().name) < 0 ? 1 : 0;
	if (argc == 2 && std::strcmp(argv[1], "sets") == 0) {
		for (const InstructionSet *built : instruction_sets())
			std::puts(built->name);
		return std::fflush(stdout) != 0;
	}
	const InstructionSet *set = argc == 2 ? set_named(argv[1]) : nullptr;
	if (set == nullptr) {
		std::fputs("usage: census_with SET < input, census_with sets, or census_with chosen; SET one of:", stderr);
		for (const InstructionSet *built : instruction_sets())
			std::fprintf(stderr, " %s", built->name);
		std::fputs("\n", stderr);
		return 2;
	}
	if (!set->runs_here())
		return 77; // the test is skipped on this CPU
	use_set(*set);
	binary_streams();
	return census_run(STDIN_FILENO, STDOUT_FILENO, stderr);
}
