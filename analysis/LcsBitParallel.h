// Bit-parallel longest common subsequence (Allison and Dix; Hyyrö's formulation) used by the
// comparison engine to decide "LCS >= need" without computing more than it must. One string, the
// pattern, is held as bit masks: one word per 64 code units, a bit set where the pattern has the
// character. The other string is streamed one character at a time; each step is a handful of word
// operations per 64 pattern units. The caller supplies the masks through a lookup so that the
// characters may be any dense code (the engine maps UTF-16 code units to small ids).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvora {

// How often (in streamed characters) the early-exit bounds are checked. A check costs a few
// popcounts per word; every few characters keeps it far below the cost of the steps it may save.
inline constexpr std::size_t LcsExitCheckInterval = 8;

// Patterns of more words than this keep their bit vector on the heap (only runs that compare
// sentences beyond the usual length limit have them).
inline constexpr std::size_t LcsMaxPatternWords = 32;

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__POPCNT__)
// Whether the processor counts bits in one instruction; the build targets any x86-64, so this is
// asked at run time (the branch on it always goes the same way).
inline const bool LcsHasPopcount = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

// The set bits of a word in a few register operations: bits summed in pairs, nibbles, bytes.
constexpr std::size_t CountOnesPortable(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

// The set bits of a word. Without a target that has the instruction, std::popcount calls into the
// compiler's runtime library; the exit checks run often enough for that call to show, so the
// instruction is used where the processor has it, and a few register operations elsewhere.
inline std::size_t CountOnes(std::uint64_t x) {
#if defined(__POPCNT__) || !defined(__GNUC__)
    return static_cast<std::size_t>(std::popcount(x));
#else
#if defined(__x86_64__)
    if (LcsHasPopcount) {
        std::uint64_t ones;
        __asm__("popcnt %1, %0" : "=r"(ones) : "rm"(x) : "cc");
        return static_cast<std::size_t>(ones);
    }
#endif
    return CountOnesPortable(x);
#endif
}

// LCS(pattern[0..rows), text[0..k)) from the bit vector after k text characters: the number of
// zero bits among the first `rows` bits.
inline std::size_t LcsOfPatternPrefix(const std::uint64_t* v, std::size_t rows) {
    std::size_t ones = 0;
    std::size_t w = 0;
    for (; 64 * (w + 1) <= rows; ++w) ones += CountOnes(v[w]);
    if (rows % 64 != 0) ones += CountOnes(v[w] & ((std::uint64_t{1} << (rows % 64)) - 1));
    return rows - ones;
}

// One step of the bit-parallel recurrence: the pattern rows that match text character c (masks)
// update the bit vector v of `words` words.
template <std::size_t Words>
inline void LcsStep(std::uint64_t* v, const std::uint64_t* masks, std::size_t words) {
#if defined(__GNUC__) && defined(__x86_64__)
    if constexpr (Words >= 2 && Words <= 4) {
        // The sum across the words in add-with-carry instructions, the carry kept in the flag:
        // written out, as the compiler moves it through a register at every word.
        std::uint64_t x[Words];
        std::uint64_t u[Words];
        std::uint64_t unmatched[Words];
        for (std::size_t w = 0; w < Words; ++w) {
            x[w] = v[w];
            u[w] = x[w] & masks[w];
            unmatched[w] = x[w] - u[w];
        }
        if constexpr (Words == 2) {
            __asm__("addq %2, %0\n\tadcq %3, %1" : "+r"(x[0]), "+r"(x[1]) : "r"(u[0]), "r"(u[1]) : "cc");
        } else if constexpr (Words == 3) {
            __asm__("addq %3, %0\n\tadcq %4, %1\n\tadcq %5, %2"
                    : "+r"(x[0]), "+r"(x[1]), "+r"(x[2])
                    : "r"(u[0]), "r"(u[1]), "r"(u[2])
                    : "cc");
        } else {
            __asm__("addq %4, %0\n\tadcq %5, %1\n\tadcq %6, %2\n\tadcq %7, %3"
                    : "+r"(x[0]), "+r"(x[1]), "+r"(x[2]), "+r"(x[3])
                    : "r"(u[0]), "r"(u[1]), "r"(u[2]), "r"(u[3])
                    : "cc");
        }
        for (std::size_t w = 0; w < Words; ++w) v[w] = x[w] | unmatched[w];
        return;
    }
#endif
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < (Words == 0 ? words : Words); ++w) {
        const std::uint64_t x = v[w];
        const std::uint64_t u = x & masks[w];
        const std::uint64_t sum = x + u;
        const std::uint64_t withCarry = sum + carry;
        carry = static_cast<std::uint64_t>(sum < x) | static_cast<std::uint64_t>(withCarry < sum);
        v[w] = withCarry | (x - u);
    }
}

// The early exits after k of textLength characters: 1 when LCS >= need is settled, -1 when it
// can no longer be reached, 0 when still open (the bounds are explained at LcsAtLeastWords).
inline int LcsExitCheck(const std::uint64_t* v, std::size_t patternLength, std::size_t k, std::size_t textLength,
                        std::size_t need) {
    if (LcsOfPatternPrefix(v, patternLength) >= need) return 1;
    const std::size_t textLeft = textLength - k;
    const std::size_t split = patternLength > textLeft ? patternLength - textLeft : 0;
    const std::size_t patternLeft = patternLength - split;
    if (LcsOfPatternPrefix(v, split) + (patternLeft < textLeft ? patternLeft : textLeft) < need) return -1;
    return 0;
}

// The widest band window the streamed decisions use, in words; the pattern's mask rows they read
// carry that many words of zeros after the pattern.
inline constexpr std::size_t LcsBandMaxWords = 4;

// The words of a window that holds the band of a pattern of m units against a text of n units
// with this need (0 < need <= min(m, n)). An alignment with at least `need` matches skips at most
// m - need units of the pattern and n - need of the text, so it passes (m - need) + (n - need) + 1
// rows at each text column; the window moves by 8 rows every 8 units, which may leave it 7 rows
// behind, and must reach 8 units ahead: 15 rows more, rounded up to words.
constexpr std::size_t LcsBandWords(std::size_t m, std::size_t n, std::size_t need) {
    return (m + n - 2 * need + 15 + 63) / 64;
}

// Room for a bit vector of `words` words: on the stack up to Capacity words, on the heap beyond.
template <std::size_t Capacity>
class LcsVectorStorage {
public:
    explicit LcsVectorStorage(std::size_t words) {
        if (words > Capacity) onHeap_.resize(words);
    }
    std::uint64_t* data() { return onHeap_.empty() ? onStack_ : onHeap_.data(); }

private:
    std::uint64_t onStack_[Capacity];
    std::vector<std::uint64_t> onHeap_;
};

// Streams text[k..textLength) into the bit vector v and decides.
template <std::size_t Words, typename Char, typename MaskLookup>
bool LcsContinue(std::uint64_t* v, std::size_t words, std::size_t k, std::size_t patternLength, const Char* text,
                 std::size_t textLength, std::size_t need, MaskLookup& masksOf) {
    while (k < textLength) {
        const std::size_t stop = k + LcsExitCheckInterval < textLength ? k + LcsExitCheckInterval : textLength;
        for (; k < stop; ++k) LcsStep<Words>(v, masksOf(text[k]), words);
        const int settled = LcsExitCheck(v, patternLength, k, textLength, need);
        if (settled != 0) return settled > 0;
    }
    return LcsOfPatternPrefix(v, patternLength) >= need;
}

// Whether LCS(pattern, text) >= need, where the pattern has patternLength units (at most
// 64 * words) and masksOf(c) returns a pointer to the `words` masks of character c (all zero for a
// character that does not occur in the pattern). The bit vector v keeps a one for every pattern
// row whose LCS value did not grow yet, so LCS(pattern[0..i), text[0..k)) is the number of zero
// bits below bit i. Words is the word count, or 0 when it is only known at run time.
//
// Early exits, every few characters: the LCS of the whole pattern with the text read so far only
// grows, so reaching need settles the answer. And any common subsequence splits at text position
// k into one of pattern[0..i) with text[0..k) and one of pattern[i..m) with text[k..n), so
// LCS <= max over i of LCS(pattern[0..i), text[0..k)) + min(m - i, n - k). Since one more pattern
// row adds at most one, the maximum is at i = max(0, m - n + k); once that falls short of need,
// the answer is no.
template <std::size_t Words, typename Char, typename MaskLookup>
bool LcsAtLeastWords(std::size_t runtimeWords, std::size_t patternLength, const Char* text, std::size_t textLength,
                     std::size_t need, MaskLookup&& masksOf) {
    const std::size_t words = Words == 0 ? runtimeWords : Words;
    LcsVectorStorage<Words == 0 ? LcsMaxPatternWords : Words> storage(words);
    std::uint64_t* v = storage.data();
    for (std::size_t w = 0; w < words; ++w) v[w] = ~std::uint64_t{0};
    return LcsContinue<Words>(v, words, 0, patternLength, text, textLength, need, masksOf);
}

// The same for any pattern length; short patterns go to a fixed word count so that the inner loop
// is unrolled.
template <typename Char, typename MaskLookup>
bool LcsAtLeast(std::size_t patternLength, const Char* text, std::size_t textLength, std::size_t need,
                MaskLookup&& masksOf) {
    if (need == 0) return true;
    if (need > patternLength || need > textLength) return false;
    const std::size_t words = (patternLength + 63) / 64;
    switch (words) {
    case 1: return LcsAtLeastWords<1>(1, patternLength, text, textLength, need, masksOf);
    case 2: return LcsAtLeastWords<2>(2, patternLength, text, textLength, need, masksOf);
    case 3: return LcsAtLeastWords<3>(3, patternLength, text, textLength, need, masksOf);
    case 4: return LcsAtLeastWords<4>(4, patternLength, text, textLength, need, masksOf);
    default: return LcsAtLeastWords<0>(words, patternLength, text, textLength, need, masksOf);
    }
}

// Two decisions against the same pattern at once: LcsAtLeast(patternLength, texts[j], lengths[j],
// needs[j]) for j = 0, 1, into results. Each step of one comparison depends on the one before, so
// a single comparison leaves much of the processor idle; two independent chains interleaved keep
// more of it busy. Both run in step until either is settled; the other then goes on alone.
template <typename Char, typename MaskLookup>
void LcsAtLeastTwo(std::size_t patternLength, const Char* const texts[2], const std::size_t lengths[2],
                   const std::size_t needs[2], MaskLookup&& masksOf, bool results[2]) {
    const std::size_t words = (patternLength + 63) / 64;
    bool open[2] = {true, true};
    for (int j = 0; j < 2; ++j) {
        if (needs[j] == 0 || needs[j] > patternLength || needs[j] > lengths[j]) {
            results[j] = needs[j] == 0;
            open[j] = false;
        }
    }
    if (!open[0] || !open[1] || words > 2) {
        for (int j = 0; j < 2; ++j) {
            if (open[j]) results[j] = LcsAtLeast(patternLength, texts[j], lengths[j], needs[j], masksOf);
        }
        return;
    }
    auto run = [&]<std::size_t Words>() {
        std::uint64_t v0[Words];
        std::uint64_t v1[Words];
        for (std::size_t w = 0; w < Words; ++w) v0[w] = v1[w] = ~std::uint64_t{0};
        const Char* const text0 = texts[0];
        const Char* const text1 = texts[1];
        const std::size_t common = lengths[0] < lengths[1] ? lengths[0] : lengths[1];
        std::size_t k = 0;
        while (k < common) {
            const std::size_t stop = k + LcsExitCheckInterval < common ? k + LcsExitCheckInterval : common;
            for (; k < stop; ++k) {
                LcsStep<Words>(v0, masksOf(text0[k]), Words);
                LcsStep<Words>(v1, masksOf(text1[k]), Words);
            }
            const int settled0 = LcsExitCheck(v0, patternLength, k, lengths[0], needs[0]);
            const int settled1 = LcsExitCheck(v1, patternLength, k, lengths[1], needs[1]);
            if (settled0 != 0 || settled1 != 0) {
                results[0] = settled0 != 0 ? settled0 > 0
                                           : LcsContinue<Words>(v0, Words, k, patternLength, text0, lengths[0], needs[0], masksOf);
                results[1] = settled1 != 0 ? settled1 > 0
                                           : LcsContinue<Words>(v1, Words, k, patternLength, text1, lengths[1], needs[1], masksOf);
                return;
            }
        }
        results[0] = LcsContinue<Words>(v0, Words, k, patternLength, text0, lengths[0], needs[0], masksOf);
        results[1] = LcsContinue<Words>(v1, Words, k, patternLength, text1, lengths[1], needs[1], masksOf);
    };
    if (words == 1) {
        run.template operator()<1>();
    } else {
        run.template operator()<2>();
    }
}

// Character counts that let LcsAtLeastEach turn a text down before the lengths alone would: any common
// subsequence splits at text position k into one of pattern[0..i) with text[0..k) and one of
// pattern[i..m) with text[k..n), and the second is at most the sum over bins of the smaller count of
// the two rests (every matched pair falls into one bin). Bins are the character id modulo
// LcsCountBins.
inline constexpr std::size_t LcsCountBins = 32;
struct LcsStreamedCounts {
    // Bin b of pattern[8s..patternLength) at patternSuffixes[LcsCountBins * s + b], for s from 0 to
    // patternLength / 8; a count past 255 is stored as 255, which changes no bound, as a text with
    // counts has none past 255.
    const std::uint8_t* patternSuffixes = nullptr;
    // Text j's counts, bins 8g to 8g + 7 at texts[j][g * textRowStride] to texts[j][g * textRowStride + 7]
    // (g from 0 to 3); null where a count of the text exceeds 255 (it is then bounded by lengths only).
    const std::uint8_t* const* texts = nullptr;
    std::size_t textRowStride = 8;
};

#if defined(__SSE2__)
// Row b holds a one in byte b: what one unit of bin b takes off counts kept in vectors.
struct alignas(16) LcsBinUnit {
    std::uint8_t bytes[LcsCountBins];
};
inline constexpr auto LcsBinUnits = [] {
    std::array<LcsBinUnit, LcsCountBins> rows{};
    for (std::size_t bin = 0; bin < LcsCountBins; ++bin) rows[bin].bytes[bin] = 1;
    return rows;
}();
#endif

// The sum over bins of the smaller count.
inline std::size_t CountBoundOf(const std::uint8_t* a, const std::uint8_t* b) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    const __m128i high = _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)));
    const __m128i sum = _mm_add_epi64(_mm_sad_epu8(low, zero), _mm_sad_epu8(high, zero));
    return static_cast<std::size_t>(_mm_cvtsi128_si64(sum)) + static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
#else
    std::size_t bound = 0;
    for (std::size_t bin = 0; bin < LcsCountBins; ++bin) bound += a[bin] < b[bin] ? a[bin] : b[bin];
    return bound;
#endif
}

// The count bound after k of the text's n units, `rest` holding the counts of text[k..n): false
// when no alignment can reach need. Such an alignment passes row i at this column for some i
// from k - (n - need) to k + (m - need) (it skips at most n - need text units and m - need pattern
// units); the rows are taken in two ranges [a, e], and for i in one, LCS(pattern[0..i), text[0..k))
// is at most that up to row e, and the rest's LCS at most the count bound of pattern[a..) (from a
// rounded down to a multiple of 8) against text[k..n), and at most either rest's length. The bit
// vector v holds the rows from windowLow on (at most k - (n - need)), base the LCS up to there.
inline bool LcsCountsMayReach(const std::uint64_t* v, std::size_t windowLow, std::size_t base, std::size_t patternLength,
                              std::size_t k, std::size_t textLength, std::size_t need, const std::uint8_t* patternSuffixes,
                              const std::uint8_t* rest) {
    const std::size_t textLeft = textLength - k;
    const std::size_t low = k + need > textLength ? k + need - textLength : 0;
    const std::size_t top = std::max(low, std::min(patternLength, k + patternLength - need));
    const std::size_t middle = (low + top) / 2;
    const auto reachable = [&](std::size_t from, std::size_t to) {
        const std::size_t restBound = std::min({CountBoundOf(patternSuffixes + (from / 8) * LcsCountBins, rest),
                                                patternLength - from, textLeft});
        return base + LcsOfPatternPrefix(v, to - windowLow) + restBound;
    };
    return reachable(low, middle) >= need || reachable(middle, top) >= need;
}

// One decision of LcsAtLeastEach: whether LCS(pattern, text) >= need, for 0 < need <=
// min(patternLength, length). Words is the word count of the bit vector (0: `words`, known only at
// run time). Unbanded, the vector holds the whole pattern. Banded, it is a window of Words words
// over the rows an alignment reaching the need can pass through, as in the vector lanes: at text
// column t those are the rows from t - (n - need) to t + (m - need); the window starts at row 0
// and moves up 8 rows at a check once the band has left them behind. The rows it leaves keep their
// last value (their LCS increments go to `base`), the rows it takes in start as copies of the row
// below, and every value so computed lies between the LCS restricted to the band and the true LCS,
// which decides the need exactly (LcsBandWords gives the width). Each step reads the window's
// masks at a byte offset into the character's row, which is followed by LcsBandMaxWords words of
// zeros. With patternSuffixes and the text's counts (as LcsStreamedCounts holds them; both null
// without) it adds the count bound. The lookup is taken by value: a copy of its own stays in
// registers, where the caller's would be read again after every count stored.
template <std::size_t Words, bool Banded, typename Char, typename MaskLookup>
bool LcsDecideStreamed(std::size_t words, std::size_t patternLength, const Char* text, std::size_t length, std::size_t need,
                       MaskLookup masksOf, const std::uint8_t* patternSuffixes, const std::uint8_t* textCounts,
                       std::size_t textRowStride) {
    static_assert(!Banded || (Words > 0 && Words <= LcsBandMaxWords), "a band window has a fixed width");
    LcsVectorStorage<Words == 0 ? LcsMaxPatternWords : Words> storage(words);
    std::uint64_t* v = storage.data();
    for (std::size_t w = 0; w < words; ++w) v[w] = ~std::uint64_t{0};
    std::size_t low = 0;   // the window's first row, a multiple of 8
    std::size_t base = 0;  // the LCS increments of the rows below it
    const std::size_t slack = length - need;  // text units an alignment may skip
    // The counts of the units not yet streamed, stored for the checks. Where the processor has
    // 16-byte vectors they are kept in two and the stored bytes only written for a check: a byte
    // taken off in memory and read again by a check's wide load right after makes that load wait
    // for the store.
    alignas(16) std::uint8_t rest[LcsCountBins] = {};
#if defined(__SSE2__)
    __m128i restLow = _mm_setzero_si128();
    __m128i restHigh = restLow;
    if (textCounts != nullptr) {
        const auto row = [&](std::size_t g) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(textCounts + g * textRowStride));
        };
        restLow = _mm_unpacklo_epi64(row(0), row(1));
        restHigh = _mm_unpacklo_epi64(row(2), row(3));
    }
#else
    if (textCounts != nullptr) {
        for (std::size_t g = 0; g < LcsCountBins / 8; ++g) std::copy_n(textCounts + g * textRowStride, 8, rest + 8 * g);
    }
#endif
    std::size_t k = 0;
    for (;;) {
        const std::size_t stop = k + LcsExitCheckInterval < length ? k + LcsExitCheckInterval : length;
        for (; k < stop; ++k) {
            const std::uint64_t* masks = masksOf(text[k]);
            if constexpr (Banded) {
                const char* const bytes = reinterpret_cast<const char*>(masks) + low / 8;
                std::uint64_t window[Banded ? Words : 1];
                for (std::size_t w = 0; w < Words; ++w) std::memcpy(&window[w], bytes + 8 * w, sizeof window[w]);
                LcsStep<Words>(v, window, Words);
            } else {
                LcsStep<Words>(v, masks, words);
            }
            // In vain without counts.
#if defined(__SSE2__)
            const std::uint8_t* const unit = LcsBinUnits[static_cast<std::size_t>(text[k]) % LcsCountBins].bytes;
            restLow = _mm_sub_epi8(restLow, _mm_load_si128(reinterpret_cast<const __m128i*>(unit)));
            restHigh = _mm_sub_epi8(restHigh, _mm_load_si128(reinterpret_cast<const __m128i*>(unit + 16)));
#else
            --rest[static_cast<std::size_t>(text[k]) % LcsCountBins];
#endif
        }
        // The LCS so far only grows, and is at most the units streamed. Counted up to the window's
        // top or the pattern's end: rows above the window will start as copies of its top.
        const std::size_t counted = std::min(patternLength - low, 64 * words);
        if (k >= need && base + LcsOfPatternPrefix(v, counted) >= need) return true;
        if (k == length) return false;
        // The length bound of LcsExitCheck, from the window (the split lies within it).
        const std::size_t textLeft = length - k;
        const std::size_t split = patternLength > textLeft ? patternLength - textLeft : 0;
        const std::size_t splitRows = split > low ? split - low : 0;
        if (base + LcsOfPatternPrefix(v, splitRows) + std::min(patternLength - split, textLeft) < need) return false;
        if (patternSuffixes != nullptr) {
#if defined(__SSE2__)
            _mm_store_si128(reinterpret_cast<__m128i*>(rest), restLow);
            _mm_store_si128(reinterpret_cast<__m128i*>(rest + 16), restHigh);
#endif
            if (!LcsCountsMayReach(v, low, base, patternLength, k, length, need, patternSuffixes, rest)) return false;
        }
        if constexpr (Banded) {
            if (k >= low + 8 + slack) {
                base += 8 - CountOnes(v[0] & 0xFF);
                for (std::size_t w = 0; w + 1 < Words; ++w) v[w] = (v[w] >> 8) | (v[w + 1] << 56);
                v[Words - 1] = (v[Words - 1] >> 8) | (std::uint64_t{0xFF} << 56);
                low += 8;
            }
        }
    }
}

// LcsAtLeastEach for a pattern of Words words (0: runtimeWords, known only at run time).
template <std::size_t Words, typename Char, typename MaskLookup>
void LcsAtLeastEachWords(std::size_t runtimeWords, std::size_t patternLength, const Char* const* texts,
                         const std::size_t* lengths, const std::size_t* needs, std::size_t count, MaskLookup& masksOf,
                         const LcsStreamedCounts* counts, bool* results) {
    const std::size_t words = Words == 0 ? runtimeWords : Words;
    // The texts lie scattered and are rarely cached: each one's first lines are asked for a few
    // texts before its turn.
    constexpr std::size_t FetchAhead = 8;
    const auto fetch = [&](std::size_t j) {
        const char* bytes = reinterpret_cast<const char*>(texts[j]);
        __builtin_prefetch(bytes);
        if (lengths[j] * sizeof(Char) > 64) __builtin_prefetch(bytes + 64);
    };
    for (std::size_t j = 0; j < count && j < FetchAhead; ++j) fetch(j);
    for (std::size_t j = 0; j < count; ++j) {
        if (j + FetchAhead < count) fetch(j + FetchAhead);
        const std::size_t length = lengths[j];
        const std::size_t need = needs[j];
        if (need == 0 || need > patternLength || need > length) {
            results[j] = need == 0;
            continue;
        }
        const Char* const text = texts[j];
        const std::uint8_t* const textCounts = counts != nullptr ? counts->texts[j] : nullptr;
        const std::uint8_t* const patternSuffixes = textCounts != nullptr ? counts->patternSuffixes : nullptr;
        const std::size_t stride = counts != nullptr ? counts->textRowStride : 0;
        // A need close to both lengths leaves a band narrower than the pattern.
        const std::size_t band = LcsBandWords(patternLength, length, need);
        const auto decide = [&]<std::size_t Window, bool Banded>() {
            return LcsDecideStreamed<Window, Banded>(Banded ? Window : words, patternLength, text, length, need, masksOf,
                                                     patternSuffixes, textCounts, stride);
        };
        bool reached;
        switch (band < words ? band : 0) {
        case 1: reached = decide.template operator()<1, true>(); break;
        case 2: reached = decide.template operator()<2, true>(); break;
        case 3: reached = decide.template operator()<3, true>(); break;
        case 4: reached = decide.template operator()<4, true>(); break;
        default: reached = decide.template operator()<Words, false>();
        }
        results[j] = reached;
    }
}

// For j < count: results[j] = LcsAtLeast(patternLength, texts[j], lengths[j], needs[j], masksOf),
// the texts taken one after another, each asked for from memory a few texts ahead. masksOf(c) must
// point to a row followed by LcsBandMaxWords words of zeros: where a text's need is close to both
// lengths, only the band of rows an alignment reaching it can use is computed. With counts (may be
// null), each text is also turned down by the count bound of LcsCountsMayReach: on English text
// that decides most texts after half the units the lengths alone take.
template <typename Char, typename MaskLookup>
void LcsAtLeastEach(std::size_t patternLength, const Char* const* texts, const std::size_t* lengths,
                    const std::size_t* needs, std::size_t count, MaskLookup&& masksOf, const LcsStreamedCounts* counts,
                    bool* results) {
    const std::size_t words = (patternLength + 63) / 64;
    switch (words) {
    case 1: LcsAtLeastEachWords<1>(1, patternLength, texts, lengths, needs, count, masksOf, counts, results); return;
    case 2: LcsAtLeastEachWords<2>(2, patternLength, texts, lengths, needs, count, masksOf, counts, results); return;
    case 3: LcsAtLeastEachWords<3>(3, patternLength, texts, lengths, needs, count, masksOf, counts, results); return;
    case 4: LcsAtLeastEachWords<4>(4, patternLength, texts, lengths, needs, count, masksOf, counts, results); return;
    case 5: LcsAtLeastEachWords<5>(5, patternLength, texts, lengths, needs, count, masksOf, counts, results); return;
    case 6: LcsAtLeastEachWords<6>(6, patternLength, texts, lengths, needs, count, masksOf, counts, results); return;
    default: LcsAtLeastEachWords<0>(words, patternLength, texts, lengths, needs, count, masksOf, counts, results); return;
    }
}

}  // namespace kelvora
