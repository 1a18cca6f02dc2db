// census: the share of each distinct name in each data set read from stdin.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "census.h"

// Ends the run with a message instead of an abort when memory runs out.
static void out_of_memory()
{
	std::fputs("census: out of memory\n", stderr);
	std::exit(1);
}

// Runs the filter over the standard streams; arguments are ignored.
int main()
{
	std::set_new_handler(out_of_memory);
	return census_run(stdin, stdout, stderr);
}
