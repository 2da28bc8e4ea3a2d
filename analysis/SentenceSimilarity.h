// How alike two sentences are: 2L / (m + n), L the length of their longest common subsequence,
// found with the O(NP) sequence comparison of Wu, Manber, Myers and Miller. The innermost operation
// of the analysis: it works on the callers' code units in place and allocates nothing.
#pragma once

#include <cstddef>

namespace kelvora {

// The double 0.8 (0x3FE999999999999A); a pair at or above it is similar.
inline constexpr double SimilarityThreshold = 0.8;
// Pairs whose lengths add up to more than this are never compared and score 0.
inline constexpr std::size_t MaxComparedLength = 1997;

// a has m code units, b has n, m <= n (a longer first string is swapped; the result does not depend
// on the order). Code units compare by value. Two empty strings are equal and score 1.0.
double SentenceSimilarity(const char16_t* a, std::size_t m, const char16_t* b, std::size_t n);

// The length of the longest common subsequence of any two strings, by the same algorithm with a
// table on the heap: for pairs beyond MaxComparedLength when the run compares those too, and for
// the exact figures of a report.
std::size_t LcsLength(const char16_t* a, std::size_t m, const char16_t* b, std::size_t n);

}  // namespace kelvora
