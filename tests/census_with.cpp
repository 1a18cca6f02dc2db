// SPDX-License-Identifier: ISC
// census with its per-line loops held to one instruction set, so that the
// differential test can run every variant this CPU has:
//   census_with avx2 < input
// and names the set the program itself would choose on this CPU:
//   census_with chosen
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "census.h"
#include "cpu.h"
#include "system.h"

int main(int argc, char **argv)
{
	if (argc == 2 && std::strcmp(argv[1], "chosen") == 0)
		return std::puts(isa_name(active_isa())) < 0 ? 1 : 0;
	for (Isa isa : ALL_ISAS)
		if (argc == 2 && std::strcmp(argv[1], isa_name(isa)) == 0) {
			if (!cpu_has(isa))
				return 77; // the test is skipped on this CPU
			use_isa(isa);
			binary_streams();
			return census_run(STDIN_FILENO, STDOUT_FILENO, stderr);
		}
	std::fputs("usage: census_with plain|sse2|avx2|avx512|neon < input, or census_with chosen\n", stderr);
	return 2;
}
