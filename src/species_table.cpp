// SPDX-License-Identifier: ISC
// The census table: lookup, the tally step and the sort order.
#include "species_table.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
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

// The multipliers of the key's four words in its hash. Every way of making
// a key uses them, since all must give a name the same fingerprint.
const uint64_t MULTIPLIER[4] = {0x9e3779b97f4a7c15u, 0xbf58476d1ce4e5b9u, 0x94d049bb133111ebu, 0xff51afd7ed558ccdu};

// The eight bytes at p as a number.
uint64_t word_at(const void *p)
{
	uint64_t w;
	std::memcpy(&w, p, sizeof w);
	return w;
}

constexpr int NARROW_SCAN = 64; // tables up to this size are scanned with SSE2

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

// next_fingerprint sixteen at a time; SSE2 is x86-64's baseline.
inline int next_sse2(const uint16_t *fingerprint, int from, int n, uint16_t want)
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

// key_of, inlined where names are counted.
[[gnu::always_inline]] inline Key make_key(const char *name, size_t size)
{
	Key key;
	const unsigned char *keep = KEEP + 32 - size;
	for (size_t k = 0; k < 4; k++)
		key.word[k] = word_at(name + 8 * k) & word_at(keep + 8 * k);
	// A product's high bits depend on all of a word's bits; four products
	// are formed side by side.
	key.hash = (key.word[0] * MULTIPLIER[0]) ^ (key.word[1] * MULTIPLIER[1]) ^ (key.word[2] * MULTIPLIER[2]) ^
		   (key.word[3] * MULTIPLIER[3]);
	return key;
}

// holds, inlined. Both are zero padded past the name, so comparing all
// LINE_SIZE bytes at once is strcmp's equality.
[[gnu::always_inline]] inline bool same_name(const Species &record, const Key &key)
{
	const char *name = record.species_name;
#if defined(__SSE2__)
	// Two halves of 16 bytes, read from the key where they were written.
	// The record's byte 31 is the padding after its name and is left out.
	auto load = [](const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); };
	auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(name), load(key.word))));
	auto high = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(name + 16), load(key.word + 2))));
	return (low | high << 16 | 1u << 31) == 0xffffffffu;
#else
	const auto *bytes = reinterpret_cast<const char *>(key.word);
	uint64_t differ = (word_at(name) ^ key.word[0]) | (word_at(name + 8) ^ key.word[1]) |
			  (word_at(name + 16) ^ key.word[2]) | (word_at(name + LINE_SIZE - 8) ^ word_at(bytes + LINE_SIZE - 8));
	return differ == 0;
#endif
}

// next_fingerprint for a scan: a small table takes a few baseline compares,
// inlined here; only a larger one repays the call to the widest.
[[gnu::always_inline]] inline int next_candidate(Isa isa, const uint16_t *fingerprint, int from, int n, uint16_t want)
{
#if CENSUS_X86
	if (n <= NARROW_SCAN && isa >= Isa::sse2)
		return next_sse2(fingerprint, from, n, want);
#endif
	return next_fingerprint(isa, fingerprint, from, n, want);
}

// The scan from index 0 up, the first equal name wins, inlined.
[[gnu::always_inline]] inline int scan(const Key &key, const Census *census, int distinct)
{
	Isa isa = active_isa();
	uint16_t want = fingerprint_of(key);
	for (int i = next_candidate(isa, census->fingerprint, 0, distinct, want); i < distinct;
	     i = next_candidate(isa, census->fingerprint, i + 1, distinct, want))
		if (same_name(census->species[i], key))
			return i;
	return -1;
}

// The tally step's second half, for a name the scan did not find: takes
// the first record not in use, or returns false when the table is full.
[[gnu::always_inline]] inline bool append(const Key &key, Census *census, int *distinct)
{
	if (*distinct == MAX_SPECIES)
		return false;
	Species *fresh = &census->species[*distinct];
	fresh->tally = 1;
	std::memcpy(fresh->species_name, key.word, LINE_SIZE);
	census->fingerprint[*distinct] = fingerprint_of(key);
	++*distinct;
	return true;
}

// tally_key, inlined: the tally step.
[[gnu::always_inline]] inline bool tally_step(const Key &key, Census *census, int *distinct)
{
	int i = scan(key, census, *distinct);
	if (i < 0)
		return append(key, census, distinct);
	census->species[i].tally++;
	return true;
}

#if CENSUS_X86
// tally_names with AVX-512 from end to end: a masked load makes the key, one
// multiply forms the hash's four products, and a compare covers 32
// fingerprints. It counts exactly as tally_step does.
__attribute__((target("avx512bw,avx512vl,avx512dq,bmi2"))) size_t
tally_names_avx512(const std::string_view *names, size_t n, Census *census, int *distinct)
{
	const __m256i multipliers = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(MULTIPLIER));
	const __mmask32 name_bytes = (1u << (LINE_SIZE)) - 1; // of a record's 32, the last is padding
	int in_use = *distinct;
	size_t i = 0;
	for (; i < n; i++) {
		size_t size = names[i].size();
		if (size >= LINE_SIZE)
			break;
		__m256i key = _mm256_maskz_loadu_epi8(_bzhi_u32(~0u, static_cast<unsigned>(size)), names[i].data());
		__m256i products = _mm256_mullo_epi64(key, multipliers);
		__m128i half = _mm_xor_si128(_mm256_castsi256_si128(products), _mm256_extracti128_si256(products, 1));
		auto hash = static_cast<uint64_t>(_mm_cvtsi128_si64(half) ^ _mm_extract_epi64(half, 1));
		const __m512i wanted = _mm512_set1_epi16(static_cast<short>(hash >> 48));

		// Two compares, 64 fingerprints, at a time: half the exits from
		// the loop, which a branch cannot foresee.
		int found = -1;
		for (int from = 0; from < in_use && found < 0; from += 2 * SCAN_BLOCK) {
			const auto *block = census->fingerprint + from;
			uint64_t hits = _mm512_cmpeq_epi16_mask(_mm512_load_si512(block), wanted);
			if (in_use - from > SCAN_BLOCK)
				hits |= uint64_t{_mm512_cmpeq_epi16_mask(_mm512_load_si512(block + SCAN_BLOCK), wanted)} << 32;
			// bzhi reads only the low byte of its count, so it is kept below 65.
			hits = _bzhi_u64(hits, static_cast<unsigned>(std::min(in_use - from, 2 * SCAN_BLOCK)));
			for (; hits != 0; hits &= hits - 1) {
				int at = from + __builtin_ctzll(hits);
				__m256i held = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(census->species[at].species_name));
				if ((_mm256_cmpneq_epi8_mask(held, key) & name_bytes) == 0) {
					found = at;
					break;
				}
			}
		}
		if (found >= 0) {
			census->species[found].tally++;
			continue;
		}
		Key fresh; // new names are rare: the common step makes their record
		_mm256_storeu_si256(reinterpret_cast<__m256i *>(fresh.word), key);
		fresh.hash = hash;
		if (!append(fresh, census, &in_use))
			break;
	}
	*distinct = in_use;
	return i;
}
#endif

} // namespace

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

Key key_of(const char *name, size_t size)
{
	return make_key(name, size);
}

Key padded_key(const char *name, size_t size)
{
	char padded[KEY_READ] = {};
	std::copy(name, name + size, padded);
	return make_key(padded, size);
}

bool holds(const Species &record, const Key &key)
{
	return same_name(record, key);
}

int find(const char *key, const Census *census, int distinct)
{
	size_t size = std::strlen(key);
	if (size >= LINE_SIZE) // no record holds so long a name
		return -1;
	return scan(padded_key(key, size), census, distinct);
}

std::string_view name_of(const Species &record)
{
	const char *name = record.species_name;
#if defined(__SSE2__)
	// The name ends at the first zero byte of the record; a whole-record
	// look finds it without strlen's call. The byte after the record's
	// name bytes is padding and is left out.
	auto load = [](const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
	const __m128i zero = _mm_setzero_si128();
	auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(name), zero)));
	auto high = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(name + 16), zero)));
	return {name, static_cast<size_t>(__builtin_ctz(low | high << 16 | 1u << (LINE_SIZE - 1)))};
#else
	return {name, strnlen(name, LINE_SIZE - 1)};
#endif
}

int compare(const void *a, const void *b)
{
	return byte_order(name_of(*static_cast<const Species *>(a)), name_of(*static_cast<const Species *>(b)));
}

bool tally_key(const Key &key, Census *census, int *distinct)
{
	return tally_step(key, census, distinct);
}

size_t tally_names(const std::string_view *names, size_t n, Census *census, int *distinct)
{
#if CENSUS_X86
	if (active_isa() == Isa::avx512)
		return tally_names_avx512(names, n, census, distinct);
#endif
	// One loop over them all, with every step inlined, keeps the table and
	// the count in registers.
	int in_use = *distinct;
	size_t i = 0;
	while (i < n && names[i].size() < LINE_SIZE &&
	       tally_step(make_key(names[i].data(), names[i].size()), census, &in_use))
		i++;
	*distinct = in_use;
	return i;
}

bool tally(const char *name, Census *census, int *distinct)
{
	size_t size = std::strlen(name);
	return size < LINE_SIZE && tally_step(padded_key(name, size), census, distinct);
}
