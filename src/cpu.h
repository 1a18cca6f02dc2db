// SPDX-License-Identifier: ISC
// The vector instruction sets the per-line loops come in, chosen at run
// time, since the next machine may have other ones.
#ifndef CENSUS_CPU_H
#define CENSUS_CPU_H

// Narrowest first. plain is portable C++, built everywhere; sse2 and avx2
// are x86's, avx512 x86-64's, neon arm64's, each built where the machine
// can have it, unless the build asks for portable code alone.
enum class Isa { plain, sse2, avx2, avx512, neon };

constexpr Isa ALL_ISAS[] = {Isa::plain, Isa::sse2, Isa::avx2, Isa::avx512, Isa::neon};

// Whether the program is built with isa and this CPU can run it.
bool cpu_has(Isa isa);

// The set in use: the widest this CPU has, unless use_isa chose another.
Isa active_isa();

// Makes the loops use isa, which cpu_has must allow; for tests.
void use_isa(Isa isa);

// The name of isa, as tests print it.
const char *isa_name(Isa isa);

#endif
