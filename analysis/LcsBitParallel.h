// Bit-parallel longest common subsequence (Allison and Dix; Hyyrö's formulation) used by the
// comparison engine to decide "LCS >= need" without computing more than it must. One string, the
// pattern, is held as bit masks: one word per 64 code units, a bit set where the pattern has the
// character. The other string is streamed one character at a time; each step is a handful of word
// operations per 64 pattern units. The caller supplies the masks through a lookup so that the
// characters may be any dense code (the engine maps UTF-16 code units to small ids).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kelvora {

// How often (in streamed characters) the early-exit bound is checked. The check costs a popcount
// per word; every few characters keeps it far below the cost of the steps it may save.
inline constexpr std::size_t LcsExitCheckInterval = 8;

// Whether LCS(pattern, text) >= need, where the pattern has patternLength units (at most
// 64 * words) and masksOf(c) returns a pointer to the `words` masks of character c (all zero for a
// character that does not occur in the pattern). The bit vector v keeps a one for every pattern
// row whose LCS value did not grow yet; LCS(pattern, text[0..k)) is the number of zero bits. The
// LCS of the whole text is at most that plus the characters still to come, so the scan stops as
// soon as even a match for every remaining character could not reach need.
template <std::size_t Words, typename Char, typename MaskLookup>
bool LcsAtLeastFixed(std::size_t patternLength, const Char* text, std::size_t textLength, std::size_t need,
                     MaskLookup&& masksOf) {
    std::uint64_t v[Words];
    for (std::size_t w = 0; w < Words; ++w) v[w] = ~std::uint64_t{0};
    auto lcsSoFar = [&] {
        std::size_t ones = 0;
        for (std::size_t w = 0; w < Words; ++w) ones += static_cast<std::size_t>(std::popcount(v[w]));
        // Bits above the pattern length stay one throughout: rows that do not exist never grow.
        return patternLength - (ones - (64 * Words - patternLength));
    };
    std::size_t k = 0;
    while (k < textLength) {
        const std::size_t stop = k + LcsExitCheckInterval < textLength ? k + LcsExitCheckInterval : textLength;
        for (; k < stop; ++k) {
            const std::uint64_t* masks = masksOf(text[k]);
            std::uint64_t carry = 0;
            for (std::size_t w = 0; w < Words; ++w) {
                const std::uint64_t x = v[w];
                const std::uint64_t u = x & masks[w];
                const std::uint64_t sum = x + u;
                const std::uint64_t withCarry = sum + carry;
                carry = static_cast<std::uint64_t>(sum < x) | static_cast<std::uint64_t>(withCarry < sum);
                v[w] = withCarry | (x - u);
            }
        }
        const std::size_t lcs = lcsSoFar();
        if (lcs >= need) return true;
        if (lcs + (textLength - k) < need) return false;
    }
    return lcsSoFar() >= need;
}

// Patterns longer than any the engine keeps: the same steps with the word count known only at
// run time.
inline constexpr std::size_t LcsMaxPatternWords = 32;

template <typename Char, typename MaskLookup>
bool LcsAtLeastAnyWords(std::size_t words, std::size_t patternLength, const Char* text, std::size_t textLength,
                        std::size_t need, MaskLookup&& masksOf) {
    std::uint64_t v[LcsMaxPatternWords];
    for (std::size_t w = 0; w < words; ++w) v[w] = ~std::uint64_t{0};
    auto lcsSoFar = [&] {
        std::size_t ones = 0;
        for (std::size_t w = 0; w < words; ++w) ones += static_cast<std::size_t>(std::popcount(v[w]));
        return patternLength - (ones - (64 * words - patternLength));
    };
    for (std::size_t k = 0; k < textLength; ++k) {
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
        if ((k + 1) % LcsExitCheckInterval == 0) {
            const std::size_t lcs = lcsSoFar();
            if (lcs >= need) return true;
            if (lcs + (textLength - k - 1) < need) return false;
        }
    }
    return lcsSoFar() >= need;
}

// The same for any pattern length up to 64 * LcsMaxPatternWords; short patterns go to a fixed word
// count so that the inner loop is unrolled.
template <typename Char, typename MaskLookup>
bool LcsAtLeast(std::size_t patternLength, const Char* text, std::size_t textLength, std::size_t need,
                MaskLookup&& masksOf) {
    if (need == 0) return true;
    if (need > patternLength || need > textLength) return false;
    const std::size_t words = (patternLength + 63) / 64;
    switch (words) {
    case 1: return LcsAtLeastFixed<1>(patternLength, text, textLength, need, masksOf);
    case 2: return LcsAtLeastFixed<2>(patternLength, text, textLength, need, masksOf);
    case 3: return LcsAtLeastFixed<3>(patternLength, text, textLength, need, masksOf);
    case 4: return LcsAtLeastFixed<4>(patternLength, text, textLength, need, masksOf);
    default: return LcsAtLeastAnyWords(words, patternLength, text, textLength, need, masksOf);
    }
}

}  // namespace kelvora
