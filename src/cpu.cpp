// SPDX-License-Identifier: ISC
// Which instruction sets this CPU has, and which kernels are in use.
#include "cpu.h"

#include <cstring>

// Each set's kernels come from a file of their own, built with its flags.
extern const Kernels PLAIN_KERNELS;
extern const Probes PLAIN_PROBES;
#if CENSUS_KERNELS_SSE2
extern const Kernels SSE2_KERNELS;
extern const Probes SSE2_PROBES;
#endif
#if CENSUS_KERNELS_AVX2
extern const Kernels AVX2_KERNELS;
extern const Probes AVX2_PROBES;
#endif
#if CENSUS_KERNELS_NEON
extern const Kernels NEON_KERNELS;
extern const Probes NEON_PROBES;
#endif

namespace {

#if CENSUS_KERNELS_SSE2
bool has_sse2()
{
	return __builtin_cpu_supports("sse2");
}
#endif

#if CENSUS_KERNELS_AVX2
bool has_avx2()
{
	return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("aes");
}
#endif

// Every machine runs the portable kernels, and every arm64 one NEON.
bool always()
{
	return true;
}

// The sets in the order of choice, a row each: the first this CPU runs is
// used. The fastest comes first, as measured on each input of the
// benchmark (bench/results.md). On an AMD EPYC (Zen 4) kernels with
// AVX-512 took 1.01 times AVX2's time on 2 M lines of 10 names, 1.02 on
// 200 names, 1.03 on 1000 and 1.00 on 100 000 data sets of 20 lines, and
// went: keys are 32 bytes, so wider vectors only split lines, and a CPU
// nobody has measured cannot do much better with them either.
const InstructionSet SETS[] = {
#if CENSUS_KERNELS_AVX2
	{"avx2", has_avx2, &AVX2_KERNELS, &AVX2_PROBES},
#endif
#if CENSUS_KERNELS_SSE2
	{"sse2", has_sse2, &SSE2_KERNELS, &SSE2_PROBES},
#endif
#if CENSUS_KERNELS_NEON
	{"neon", always, &NEON_KERNELS, &NEON_PROBES},
#endif
	{"plain", always, &PLAIN_KERNELS, &PLAIN_PROBES},
};

// The first set of the order this CPU runs: the portable one at the latest.
const InstructionSet *first_runnable()
{
#if CENSUS_KERNELS_SSE2
	__builtin_cpu_init(); // this may run before the library's own constructors
#endif
	for (const InstructionSet &set : SETS)
		if (set.runs_here())
			return &set;
	return &SETS[std::size(SETS) - 1];
}

const InstructionSet *in_use = first_runnable();

} // namespace

std::span<const InstructionSet> instruction_sets()
{
	return SETS;
}

const InstructionSet *set_named(const char *name)
{
	for (const InstructionSet &set : SETS)
		if (std::strcmp(set.name, name) == 0)
			return &set;
	return nullptr;
}

const InstructionSet &set_in_use()
{
	return *in_use;
}

void use_set(const InstructionSet &set)
{
	in_use = &set;
}

const Kernels &kernels()
{
	return *in_use->kernels;
}

bool key_of(std::string_view name, const NameKey &seed, Key *key)
{
	if (!fits_table(name.size()))
		return false;
	char padded[KEY_READ] = {};
	std::memcpy(padded, name.data(), name.size());
	Name whole{padded, name.size()};
	kernels().keys_of(&whole, 1, key, seed);
	return true;
}
