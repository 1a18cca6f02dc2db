// The census table: lookup, the tally step and the sort order.
#include "species_table.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A mask of the probes among the SCAN_BLOCK from block on that equal p: bit k
// is set when block[k] == p.
unsigned block_hits(const uint32_t *block, uint32_t p)
{
#if defined(__SSE2__)
	__m128i want = _mm_set1_epi32(static_cast<int>(p));
	__m128i equal[SCAN_BLOCK / 4];
	for (int k = 0; k < SCAN_BLOCK; k += 4) {
		__m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + k));
		equal[k / 4] = _mm_cmpeq_epi32(four, want);
	}
	// Most blocks hold no hit: one test says so for all sixteen.
	__m128i any = _mm_or_si128(_mm_or_si128(equal[0], equal[1]), _mm_or_si128(equal[2], equal[3]));
	if (_mm_movemask_epi8(any) == 0)
		return 0;
	unsigned hits = 0;
	for (int k = 0; k < SCAN_BLOCK / 4; k++)
		hits |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(equal[k]))) << (4 * k);
	return hits;
#else
	unsigned hits = 0;
	for (int k = 0; k < SCAN_BLOCK; k++)
		hits |= static_cast<unsigned>(block[k] == p) << k;
	return hits;
#endif
}

// Index of the first of probes from..n-1 equal to p, or n when there is none.
int next_probe(const uint32_t *probe, int from, int n, uint32_t p)
{
	for (int i = from; i < n; i += SCAN_BLOCK) {
		unsigned hits = block_hits(probe + i, p);
		if (n - i < SCAN_BLOCK)
			hits &= (1u << (n - i)) - 1; // probes past n are stale
		if (hits != 0)
			return i + __builtin_ctz(hits);
	}
	return n;
}

} // namespace

uint32_t probe_of(const char *name, size_t size)
{
	if (size == 0)
		return 0;
	auto byte = [name](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(name[i])); };
	uint32_t before_last = size >= 2 ? byte(size - 2) : 0;
	return static_cast<uint32_t>(size & 0xff) | byte(0) << 8 | before_last << 16 | byte(size - 1) << 24;
}

int find_sized(const char *key, size_t size, const Census *census, int distinct)
{
	if (distinct <= 0 || size >= LINE_SIZE) // no record holds so long a name
		return -1;
	uint32_t p = probe_of(key, size);
	// Equal probes mean equal lengths, so comparing size bytes is strcmp's
	// equality without looking for the NUL again.
	for (int i = next_probe(census->probe, 0, distinct, p); i < distinct;
	     i = next_probe(census->probe, i + 1, distinct, p))
		if (std::memcmp(census->species[i].species_name, key, size) == 0)
			return i;
	return -1;
}

int find(const char *key, const Census *census, int distinct)
{
	return find_sized(key, std::strlen(key), census, distinct);
}

int compare(const void *a, const void *b)
{
	const auto *x = static_cast<const Species *>(a);
	const auto *y = static_cast<const Species *>(b);
	return byte_order(x->species_name, y->species_name);
}

bool tally_sized(const char *name, size_t size, Census *census, int *distinct)
{
	int i = find_sized(name, size, census, *distinct);
	if (i >= 0) {
		census->species[i].tally++;
		return true;
	}
	if (*distinct == MAX_SPECIES)
		return false;
	Species *fresh = &census->species[*distinct];
	fresh->tally = 1;
	std::memcpy(fresh->species_name, name, size);
	fresh->species_name[size] = '\0';
	census->probe[*distinct] = probe_of(name, size);
	++*distinct;
	return true;
}

bool tally(const char *name, Census *census, int *distinct)
{
	return tally_sized(name, std::strlen(name), census, distinct);
}
