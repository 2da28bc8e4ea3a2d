// Bit-parallel longest common subsequence (Allison and Dix; Hyyrö's formulation) used by the
// comparison engine to decide "LCS >= need" without computing more than it must. One string, the
// pattern, is held as bit masks: one word per 64 code units, a bit set where the pattern has the
// character. The other string is streamed one character at a time; each step is a handful of word
// operations per 64 pattern units. The caller supplies the masks through a lookup so that the
// characters may be any dense code (the engine maps UTF-16 code units to small ids).
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvora {

// How often (in streamed characters) the early-exit bounds are checked. A check costs a few
// popcounts per word; every few characters keeps it far below the cost of the steps it may save.
inline constexpr std::size_t LcsExitCheckInterval = 8;

// Patterns of more words than this keep their bit vector on the heap (only runs that compare
// sentences beyond the usual length limit have them).
inline constexpr std::size_t LcsMaxPatternWords = 32;

// LCS(pattern[0..rows), text[0..k)) from the bit vector after k text characters: the number of
// zero bits among the first `rows` bits.
inline std::size_t LcsOfPatternPrefix(const std::uint64_t* v, std::size_t rows) {
    std::size_t ones = 0;
    std::size_t w = 0;
    for (; 64 * (w + 1) <= rows; ++w) ones += static_cast<std::size_t>(std::popcount(v[w]));
    if (rows % 64 != 0) ones += static_cast<std::size_t>(std::popcount(v[w] & ((std::uint64_t{1} << (rows % 64)) - 1)));
    return rows - ones;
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
    constexpr std::size_t Capacity = Words == 0 ? LcsMaxPatternWords : Words;
    const std::size_t words = Words == 0 ? runtimeWords : Words;
    std::uint64_t onStack[Capacity];
    std::vector<std::uint64_t> onHeap;
    std::uint64_t* v = onStack;
    if (Words == 0 && words > Capacity) {
        onHeap.resize(words);
        v = onHeap.data();
    }
    for (std::size_t w = 0; w < words; ++w) v[w] = ~std::uint64_t{0};
    std::size_t k = 0;
    while (k < textLength) {
        const std::size_t stop = k + LcsExitCheckInterval < textLength ? k + LcsExitCheckInterval : textLength;
        for (; k < stop; ++k) {
            const std::uint64_t* masks = masksOf(text[k]);
            std::uint64_t carry = 0;
            for (std::size_t w = 0; w < words; ++w) {
                const std::uint64_t x = v[w];
                const std::uint64_t u = x & masks[w];
                const std::uint64_t sum = x + u;
                const std::uint64_t withCarry = sum + carry;
                carry = static_cast<std::uint64_t>(sum < x) | static_cast<std::uint64_t>(withCarry < sum);
                v[w] = withCarry | (x - u);
            }
        }
        if (LcsOfPatternPrefix(v, patternLength) >= need) return true;
        const std::size_t textLeft = textLength - k;
        const std::size_t split = patternLength > textLeft ? patternLength - textLeft : 0;
        const std::size_t patternLeft = patternLength - split;
        if (LcsOfPatternPrefix(v, split) + (patternLeft < textLeft ? patternLeft : textLeft) < need) return false;
    }
    return LcsOfPatternPrefix(v, patternLength) >= need;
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

}  // namespace kelvora
