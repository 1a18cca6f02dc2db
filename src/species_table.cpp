// The census table: lookup, the tally step and the sort order.
#include "species_table.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CENSUS_X86 1
#endif

namespace {

// From byte 32 - n on: n bytes 0xff, then zeros; the mask that keeps the
// first n bytes of a name.
const unsigned char KEEP[64] = {
	0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
	0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

// The eight bytes at p as a number.
uint64_t word_at(const void *p)
{
	uint64_t w;
	std::memcpy(&w, p, sizeof w);
	return w;
}

// Spreads every bit of h over the high ones, where the fingerprint is.
uint64_t mix(uint64_t h)
{
	h ^= h >> 32;
	h *= 0xd6e8feb86659fd93u;
	h ^= h >> 32;
	return h;
}

// next_fingerprint a fingerprint at a time.
int next_plain(const uint16_t *fingerprint, int from, int n, uint16_t want)
{
	for (int i = from; i < n; i++)
		if (fingerprint[i] == want)
			return i;
	return n;
}

#if CENSUS_X86
// Fingerprints past n may match too: they are stale, and only a hit before
// n counts.

// next_fingerprint sixteen at a time.
__attribute__((target("sse2"))) int next_sse2(const uint16_t *fingerprint, int from, int n, uint16_t want)
{
	const __m128i w = _mm_set1_epi16(static_cast<short>(want));
	for (int i = from; i < n; i += 16) {
		const auto *p = reinterpret_cast<const __m128i *>(fingerprint + i);
		__m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(p), w);
		__m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(p + 1), w);
		auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
		if (hits != 0)
			return std::min(i + __builtin_ctz(hits), n);
	}
	return n;
}

// next_fingerprint thirty-two at a time. Packing works within each half of
// the register, so the permute puts the four quarters back in order.
__attribute__((target("avx2"))) int next_avx2(const uint16_t *fingerprint, int from, int n, uint16_t want)
{
	const __m256i w = _mm256_set1_epi16(static_cast<short>(want));
	for (int i = from; i < n; i += 32) {
		const auto *p = reinterpret_cast<const __m256i *>(fingerprint + i);
		__m256i low = _mm256_cmpeq_epi16(_mm256_loadu_si256(p), w);
		__m256i high = _mm256_cmpeq_epi16(_mm256_loadu_si256(p + 1), w);
		__m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xd8);
		auto hits = static_cast<unsigned>(_mm256_movemask_epi8(packed));
		if (hits != 0)
			return std::min(i + __builtin_ctz(hits), n);
	}
	return n;
}

// next_fingerprint thirty-two at a time, straight into a mask.
__attribute__((target("avx512bw"))) int next_avx512(const uint16_t *fingerprint, int from, int n, uint16_t want)
{
	const __m512i w = _mm512_set1_epi16(static_cast<short>(want));
	for (int i = from; i < n; i += 32) {
		__mmask32 hits = _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(fingerprint + i), w);
		if (hits != 0)
			return std::min(i + __builtin_ctz(hits), n);
	}
	return n;
}
#endif

} // namespace

Key key_of(const char *name, size_t size)
{
	Key key;
	const unsigned char *keep = KEEP + 32 - size;
	for (int k = 0; k < 4; k++)
		key.word[k] = word_at(name + 8 * k) & word_at(keep + 8 * k);
	key.size = size;
	key.hash = mix(key.word[0] * 0x9e3779b97f4a7c15u + key.word[1] * 0xbf58476d1ce4e5b9u +
		       key.word[2] * 0x94d049bb133111ebu + key.word[3] * 0xff51afd7ed558ccdu);
	return key;
}

int next_fingerprint(Isa isa, const uint16_t *fingerprint, int from, int n, uint16_t want)
{
	switch (isa) {
#if CENSUS_X86
	case Isa::avx512:
		return next_avx512(fingerprint, from, n, want);
	case Isa::avx2:
		return next_avx2(fingerprint, from, n, want);
	case Isa::sse2:
		return next_sse2(fingerprint, from, n, want);
#endif
	default:
		return next_plain(fingerprint, from, n, want);
	}
}

bool holds(const Species &record, const Key &key)
{
	// Both are zero padded past the name, so one fixed-width compare is
	// strcmp's equality.
	return std::memcmp(record.species_name, key.word, LINE_SIZE) == 0;
}

int find_key(const Key &key, const Census *census, int distinct)
{
	Isa isa = active_isa();
	uint16_t want = fingerprint_of(key);
	for (int i = next_fingerprint(isa, census->fingerprint, 0, distinct, want); i < distinct;
	     i = next_fingerprint(isa, census->fingerprint, i + 1, distinct, want))
		if (holds(census->species[i], key))
			return i;
	return -1;
}

int find(const char *key, const Census *census, int distinct)
{
	size_t size = std::strlen(key);
	if (size >= LINE_SIZE) // no record holds so long a name
		return -1;
	char padded[KEY_READ] = {};
	std::memcpy(padded, key, size);
	return find_key(key_of(padded, size), census, distinct);
}

int compare(const void *a, const void *b)
{
	const auto *x = static_cast<const Species *>(a);
	const auto *y = static_cast<const Species *>(b);
	return byte_order(x->species_name, y->species_name);
}

bool tally_key(const Key &key, Census *census, int *distinct)
{
	int i = find_key(key, census, *distinct);
	if (i >= 0) {
		census->species[i].tally++;
		return true;
	}
	if (*distinct == MAX_SPECIES)
		return false;
	Species *fresh = &census->species[*distinct];
	fresh->tally = 1;
	std::memcpy(fresh->species_name, key.word, LINE_SIZE);
	census->fingerprint[*distinct] = fingerprint_of(key);
	++*distinct;
	return true;
}

bool tally(const char *name, Census *census, int *distinct)
{
	size_t size = std::strlen(name);
	char padded[KEY_READ] = {};
	std::memcpy(padded, name, size < LINE_SIZE ? size : 0);
	return size < LINE_SIZE && tally_key(key_of(padded, size), census, distinct);
}
