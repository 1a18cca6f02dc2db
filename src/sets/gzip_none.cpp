// SPDX-License-Identifier: ISC
// A build without a gzip library: gzip is refused with a remedy.
#include "sets/gzip.h"

const char *const GZIP_LIBRARY = nullptr;

Inflater *start_inflater()
{
	return nullptr;
}

void restart_inflater(Inflater *)
{
}

void end_inflater(Inflater *)
{
}

Inflated inflate_some(Inflater *, const char **, size_t *, char **, size_t *)
{
	return Inflated::corrupt;
}
