// SPDX-License-Identifier: ISC
// The vector instruction sets the per-line loops come in, chosen at run
// time, since the next machine may have other ones.
#ifndef CENSUS_CPU_H
#define CENSUS_CPU_H

// Narrowest first. plain is portable C++; the others are x86-64's.
enum class Isa { plain, sse2, avx2, avx512 };

constexpr Isa ALL_ISAS[] = {Isa::plain, Isa::sse2, Isa::avx2, Isa::avx512};

// Whether this CPU can run the code for isa.
bool cpu_has(Isa isa);

// The set in use: the widest this CPU has, unless use_isa chose another.
Isa active_isa();

// Makes the loops use isa, which the CPU must have; for tests.
void use_isa(Isa isa);

// The name of isa, as tests print it.
const char *isa_name(Isa isa);

#endif
