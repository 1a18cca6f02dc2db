// The census table: lookup, the tally step and the sort order.
#include "table.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int BLOCK = 16; // probes compared at a time

// A mask of the probes among the BLOCK from block on that equal p: bit k
// is set when block[k] == p.
unsigned block_hits(const uint32_t *block, uint32_t p)
{
#if defined(__SSE2__)
	__m128i want = _mm_set1_epi32(static_cast<int>(p));
	__m128i equal[BLOCK / 4];
	for (int k = 0; k < BLOCK; k += 4) {
		__m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + k));
		equal[k / 4] = _mm_cmpeq_epi32(four, want);
	}
	// Most blocks hold no hit: one test says so for all sixteen.
	__m128i any = _mm_or_si128(_mm_or_si128(equal[0], equal[1]), _mm_or_si128(equal[2], equal[3]));
	if (_mm_movemask_epi8(any) == 0)
		return 0;
	unsigned hits = 0;
	for (int k = 0; k < BLOCK / 4; k++)
		hits |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(equal[k]))) << (4 * k);
	return hits;
#else
	unsigned hits = 0;
	for (int k = 0; k < BLOCK; k++)
		hits |= static_cast<unsigned>(block[k] == p) << k;
	return hits;
#endif
}

// Index of the first of probes from..n-1 equal to p, or n when there is none.
int next_probe(const uint32_t *probe, int from, int n, uint32_t p)
{
	for (int i = from; i < n; i += BLOCK) {
		unsigned hits = block_hits(probe + i, p);
		if (n - i < BLOCK)
			hits &= (1u << (n - i)) - 1; // probes past n are stale
		if (hits != 0)
			return i + __builtin_ctz(hits);
	}
	return n;
}

// Every rehash walks all the overflow's nodes, a cache miss each. While the
// overflow is small its buckets grow eight-fold ahead of need, so that few
// walks happen; past 2^17 names it grows as the map would by itself, and the
// buckets this adds stay below 8 MB.
void make_room(Overflow &overflow)
{
	auto &names = overflow.names;
	bool full = static_cast<float>(names.size() + 1) > static_cast<float>(names.bucket_count()) * names.max_load_factor();
	if (full && names.size() < (size_t{1} << 17))
		names.reserve(std::max<size_t>(1024, 8 * names.size()));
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
	return std::strcmp(x->species_name, y->species_name);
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

void empty(Overflow &overflow)
{
	if (overflow.names.empty())
		return;
	{
		decltype(overflow.names) spent(&overflow.arena);
		spent.swap(overflow.names);
	}
	overflow.arena.release();
}

void count_name(std::string_view name, Census *census, int *distinct, Overflow &overflow)
{
	// A short name can be in the overflow only once the table is full.
	bool fits = name.size() < LINE_SIZE;
	if (!fits || *distinct == MAX_SPECIES) {
		auto it = overflow.names.find(name);
		if (it != overflow.names.end()) {
			it->second++;
			return;
		}
	}
	if (fits && tally_sized(name.data(), name.size(), census, distinct))
		return;
	make_room(overflow);
	auto *copy = static_cast<char *>(overflow.arena.allocate(name.size(), 1));
	std::memcpy(copy, name.data(), name.size());
	overflow.names.emplace(std::string_view(copy, name.size()), 1);
}
