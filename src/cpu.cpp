// SPDX-License-Identifier: ISC
// Which vector instruction sets this CPU has, and which kernels are in use.
#include "cpu.h"

#include "kernels.h"

extern const Kernels PLAIN_KERNELS;
#if CENSUS_X86_KERNELS
extern const Kernels SSE2_KERNELS, AVX2_KERNELS;
#endif
#if CENSUS_AVX512_KERNELS
extern const Kernels AVX512_KERNELS;
#endif
#if CENSUS_NEON_KERNELS
extern const Kernels NEON_KERNELS;
#endif

namespace {

// The widest set the CPU has.
Isa widest()
{
#if CENSUS_X86_KERNELS
	__builtin_cpu_init(); // this may run before the library's own constructors
#endif
	for (Isa isa : {Isa::avx512, Isa::avx2, Isa::sse2, Isa::neon})
		if (cpu_has(isa))
			return isa;
	return Isa::plain;
}

Isa chosen = widest();
const Kernels *in_use = &kernels_of(chosen);

} // namespace

bool cpu_has(Isa isa)
{
	switch (isa) {
	case Isa::plain:
		return true;
#if CENSUS_X86_KERNELS
	case Isa::sse2:
		return __builtin_cpu_supports("sse2");
	case Isa::avx2:
		return __builtin_cpu_supports("avx2");
#endif
#if CENSUS_AVX512_KERNELS
	case Isa::avx512:
		return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
		       __builtin_cpu_supports("avx512vl");
#endif
#if CENSUS_NEON_KERNELS
	case Isa::neon:
		return true; // every arm64 CPU has it
#endif
	default:
		return false;
	}
}

const Kernels &kernels_of(Isa isa)
{
	switch (isa) {
#if CENSUS_X86_KERNELS
	case Isa::sse2:
		return SSE2_KERNELS;
	case Isa::avx2:
		return AVX2_KERNELS;
#endif
#if CENSUS_AVX512_KERNELS
	case Isa::avx512:
		return AVX512_KERNELS;
#endif
#if CENSUS_NEON_KERNELS
	case Isa::neon:
		return NEON_KERNELS;
#endif
	default:
		return PLAIN_KERNELS;
	}
}

const Kernels &kernels()
{
	return *in_use;
}

Isa active_isa()
{
	return chosen;
}

void use_isa(Isa isa)
{
	chosen = isa;
	in_use = &kernels_of(isa);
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
	case Isa::neon:
		return "neon";
	}
	return "?";
}
