// The whole filter over given streams, so tests and the fuzzer can drive it.
#ifndef CENSUS_CENSUS_H
#define CENSUS_CENSUS_H

#include <cstdio>

// Reads the data sets from in, writes their reports to out and any failure
// to err; returns the exit status.
int census_run(FILE *in, FILE *out, FILE *err);

#endif
