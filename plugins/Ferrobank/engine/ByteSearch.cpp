/*
 * Finds the first start position where one or two byte tests pass at fixed offsets, and counts
 * line feeds in a byte range. The public findProbes and countFeeds check for empty ranges, then
 * pick an AVX2, SSE2 or scalar routine for the build and processor. Each vector routine scans
 * whole 32- or 16-byte blocks while a full load stays inside the text. It hands the remaining
 * bytes to the next narrower routine, so AVX2 tails go to SSE2 and SSE2 tails go to the scalar
 * loop.
 */
#include "plugins/Ferrobank/engine/ByteSearch.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZOQ_FIND_X86 1
#endif

namespace ZOQ::findinfiles {

namespace {

// Tries each start in turn and returns the first whose probed bytes pass; the caller must keep p +
// offset inside text for every p up to last.
std::size_t findProbesScalar(std::string_view text, std::size_t from, std::size_t last, ByteProbe const& first,
                             ByteProbe const* second)
{
    const auto* base = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t p = from; p <= last; ++p) {
        if (first.test.passes(base[p + first.offset]) && (!second || second->test.passes(base[p + second->offset])))
            return p;
    }
    return std::string_view::npos;
}

std::size_t countFeedsScalar(const char* p, const char* end)
{
    std::size_t count = 0;
    for (; p < end; ++p)
        count += *p == '\n' ? 1 : 0;
    return count;
}

#ifdef ZOQ_FIND_X86

// Each ByteClass field is copied into all 16 lanes, so one compare tests 16 bytes against the same
// rule as ByteClass::passes.
struct Sse2Class {
    __m128i value, fold, extra;
    bool hasExtra;
    explicit Sse2Class(ByteClass const& c)
        : value(_mm_set1_epi8(char(c.value)))
        , fold(_mm_set1_epi8(char(c.fold)))
        , extra(_mm_set1_epi8(char(c.extra)))
        , hasExtra(c.hasExtra)
    {
    }
    __m128i passes(__m128i x) const
    {
        // A lane becomes 0xFF when byte | fold equals value, so a fold of 0x20 matches 'A' and 'a'
        // alike when value is 'a'.
        __m128i m = _mm_cmpeq_epi8(_mm_or_si128(x, fold), value);
        if (hasExtra)
            m = _mm_or_si128(m, _mm_cmpeq_epi8(x, extra));
        return m;
    }
};

std::size_t findProbesSse2(std::string_view text, std::size_t from, std::size_t last, ByteProbe const& first,
                           ByteProbe const* second)
{
    const char* base = text.data();
    const std::size_t n = text.size();
    const Sse2Class a(first.test);
    // Without a second probe, b is built from first only so it can be const; it is never applied.
    const Sse2Class b(second ? second->test : first.test);
    const std::size_t offA = first.offset;
    const std::size_t offB = second ? second->offset : first.offset;
    // A load at p + off reads bytes up to p + off + 15, so p + max offset + 16 <= n keeps both
    // loads inside the text. For example, with n = 100 and offsets 0 and 5, reach is 21 and blocks
    // start only at p <= 79.
    const std::size_t reach = std::max(offA, offB) + 16;
    std::size_t p = from;
    while (p <= last && p + reach <= n) {
        __m128i m = a.passes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p + offA)));
        if (second)
            m = _mm_and_si128(m, b.passes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p + offB))));
        const unsigned mask = unsigned(_mm_movemask_epi8(m));
        if (mask != 0) {
            // The lowest set bit is the earliest passing start in the block. If it lies past last,
            // every earlier start in range failed, so there is no match.
            const std::size_t at = p + std::size_t(__builtin_ctz(mask));
            return at <= last ? at : std::string_view::npos;
        }
        p += 16;
    }
    // Starts that are too close to the end for a full load are checked one by one.
    return p <= last ? findProbesScalar(text, p, last, first, second) : std::string_view::npos;
}

std::size_t countFeedsSse2(const char* p, const char* end)
{
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    while (end - p >= 16) {
        __m128i counts = zero; // up to 255 per byte lane
        // A match lane compares as 0xFF, which is -1, so subtracting it adds one. The loop stops
        // at 255 blocks before a byte counter can wrap.
        for (int k = 0; k < 255 && end - p >= 16; ++k, p += 16)
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), feed));
        // Summing absolute differences against zero adds each group of 8 byte counters into a
        // 64-bit lane, where they cannot overflow.
        total = _mm_add_epi64(total, _mm_sad_epu8(counts, zero));
    }
    // Adds the low and high 64-bit partial sums. Bytes left after the last whole block go to the
    // scalar count.
    const auto lanes = std::uint64_t(_mm_cvtsi128_si64(total))
                       + std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
    return std::size_t(lanes) + countFeedsScalar(p, end);
}

__attribute__((target("avx2"), always_inline)) inline __m256i passes256(__m256i x, __m256i value, __m256i fold,
                                                                        __m256i extra, bool hasExtra)
{
    __m256i m = _mm256_cmpeq_epi8(_mm256_or_si256(x, fold), value);
    if (hasExtra)
        m = _mm256_or_si256(m, _mm256_cmpeq_epi8(x, extra));
    return m;
}

__attribute__((target("avx2"))) std::size_t findProbesAvx2(std::string_view text, std::size_t from, std::size_t last,
                                                           ByteProbe const& first, ByteProbe const* second)
{
    const char* base = text.data();
    const std::size_t n = text.size();
    const ByteClass& ca = first.test;
    const ByteClass& cb = second ? second->test : first.test;
    const __m256i valueA = _mm256_set1_epi8(char(ca.value));
    const __m256i foldA = _mm256_set1_epi8(char(ca.fold));
    const __m256i extraA = _mm256_set1_epi8(char(ca.extra));
    const __m256i valueB = _mm256_set1_epi8(char(cb.value));
    const __m256i foldB = _mm256_set1_epi8(char(cb.fold));
    const __m256i extraB = _mm256_set1_epi8(char(cb.extra));
    const std::size_t offA = first.offset;
    const std::size_t offB = second ? second->offset : first.offset;
    // The same bound as the SSE2 search, for 32-byte loads.
    const std::size_t reach = std::max(offA, offB) + 32;
    std::size_t p = from;
    while (p <= last && p + reach <= n) {
        __m256i m = passes256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + p + offA)), valueA, foldA,
                              extraA, ca.hasExtra);
        if (second)
            m = _mm256_and_si256(m, passes256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + p + offB)),
                                              valueB, foldB, extraB, cb.hasExtra));
        const auto mask = unsigned(_mm256_movemask_epi8(m));
        if (mask != 0) {
            const std::size_t at = p + std::size_t(__builtin_ctz(mask));
            return at <= last ? at : std::string_view::npos;
        }
        p += 32;
    }
    // The tail goes to the SSE2 search, which can still take 16-byte blocks before it falls back
    // to the scalar loop.
    return p <= last ? findProbesSse2(text, p, last, first, second) : std::string_view::npos;
}

__attribute__((target("avx2"))) std::size_t countFeedsAvx2(const char* p, const char* end)
{
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero;
    while (end - p >= 32) {
        __m256i counts = zero;
        for (int k = 0; k < 255 && end - p >= 32; ++k, p += 32)
            counts = _mm256_sub_epi8(counts,
                                     _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), feed));
        total = _mm256_add_epi64(total, _mm256_sad_epu8(counts, zero));
    }
    // The aligned array lets the four 64-bit sums be read out with one aligned store.
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
    return std::size_t(lanes[0] + lanes[1] + lanes[2] + lanes[3]) + countFeedsSse2(p, end);
}

bool hasAvx2()
{
    // The processor check runs once, on the first call, and the result is kept for later calls.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif

} // namespace

std::size_t findProbes(std::string_view text, std::size_t from, std::size_t last, ByteProbe const& first,
                       ByteProbe const* second)
{
    // An empty or reversed range, or one whose last start lies outside the text, yields npos
    // before any byte is read.
    if (from > last || last >= text.size())
        return std::string_view::npos;
#ifdef ZOQ_FIND_X86
    if (hasAvx2())
        return findProbesAvx2(text, from, last, first, second);
    return findProbesSse2(text, from, last, first, second);
#else
    return findProbesScalar(text, from, last, first, second);
#endif
}

std::size_t countFeeds(const char* p, const char* end)
{
    // An empty or reversed range has no line feeds.
    if (p >= end)
        return 0;
#ifdef ZOQ_FIND_X86
    if (hasAvx2())
        return countFeedsAvx2(p, end);
    return countFeedsSse2(p, end);
#else
    return countFeedsScalar(p, end);
#endif
}

} // namespace ZOQ::findinfiles
