// SPDX-License-Identifier: ISC
// Which vector instruction sets this CPU has, and which one is in use.
#include "cpu.h"

#include <initializer_list>

namespace {

// The widest set the CPU has.
Isa widest()
{
#if defined(__x86_64__)
	__builtin_cpu_init(); // this may run before the library's own constructors
#endif
	for (Isa isa : {Isa::avx512, Isa::avx2, Isa::sse2})
		if (cpu_has(isa))
			return isa;
	return Isa::plain;
}

Isa chosen = widest();

} // namespace

bool cpu_has(Isa isa)
{
	switch (isa) {
	case Isa::plain:
		return true;
#if defined(__x86_64__)
	case Isa::sse2:
		return __builtin_cpu_supports("sse2");
	case Isa::avx2:
		return __builtin_cpu_supports("avx2");
	case Isa::avx512:
		return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
		       __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("bmi2");
#endif
	default:
		return false;
	}
}

Isa active_isa()
{
	return chosen;
}

void use_isa(Isa isa)
{
	chosen = isa;
}

const char *isa_name(Isa isa)
{
	switch (isa) {
	case Isa::plain:
		return "plain";
	case Isa::sse2:
		return "sse2";
	case Isa::avx2:
		return "avx2";
	case Isa::avx512:
		return "avx512";
	}
	return "?";
}
