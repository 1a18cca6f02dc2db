// SPDX-License-Identifier: ISC
// The floor of the benchmark: reads standard input in 64 KiB blocks and
// visits every line end, as any per-line tool must, and does nothing else.
// It prints the count of lines and the sum of their ends' offsets in the
// block, so that the visits cannot be folded into a popcount. AVX2 where
// the CPU has it, SSE2 on other x86-64, memchr elsewhere; bench/run.py
// builds it with -O2.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr size_t BLOCK = 1 << 16;
alignas(64) unsigned char block[BLOCK + 64];

struct Visits {
	uint64_t lines = 0;
	uint64_t offsets = 0; // the sum of each line end's offset in its block
};

// Each set bit of mask is a line end at base + its index.
inline void visit(Visits &v, uint64_t mask, uint64_t base) {
	while (mask != 0) {
		v.offsets += base + static_cast<uint64_t>(__builtin_ctzll(mask));
		v.lines++;
		mask &= mask - 1;
	}
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void visit_avx2(Visits &v, const unsigned char *bytes, size_t size) {
	const __m256i feed = _mm256_set1_epi8('\n');
	for (size_t at = 0; at < size; at += 64) {
		auto low = _mm256_load_si256(reinterpret_cast<const __m256i *>(bytes + at));
		auto high = _mm256_load_si256(reinterpret_cast<const __m256i *>(bytes + at + 32));
		uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, feed))) |
				static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, feed))))
					<< 32;
		visit(v, mask, at);
	}
}

void visit_sse2(Visits &v, const unsigned char *bytes, size_t size) {
	const __m128i feed = _mm_set1_epi8('\n');
	for (size_t at = 0; at < size; at += 64) {
		uint64_t mask = 0;
		for (int k = 0; k < 4; k++) {
			auto part = _mm_load_si128(reinterpret_cast<const __m128i *>(bytes + at + 16 * k));
			mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(part, feed))))
				<< (16 * k);
		}
		visit(v, mask, at);
	}
}
#endif

void visit_memchr(Visits &v, const unsigned char *bytes, size_t size) {
	for (const unsigned char *at = bytes, *end = bytes + size;
	     (at = static_cast<const unsigned char *>(memchr(at, '\n', static_cast<size_t>(end - at)))) != nullptr; at++) {
		v.offsets += static_cast<uint64_t>(at - bytes);
		v.lines++;
	}
}

} // namespace

int main() {
	auto pass = visit_memchr;
#if defined(__x86_64__)
	pass = __builtin_cpu_supports("avx2") ? visit_avx2 : visit_sse2;
#endif
	Visits v;
	for (;;) {
		ssize_t got = read(0, block, BLOCK);
		if (got < 0) {
			perror("line_ends: read");
			return 1;
		}
		if (got == 0)
			break;
		memset(block + got, 0, 64); // a block's last chunk reads zeros past its end, no line end
		pass(v, block, static_cast<size_t>(got));
	}
	printf("%llu %llu\n", static_cast<unsigned long long>(v.lines), static_cast<unsigned long long>(v.offsets));
	return 0;
}
