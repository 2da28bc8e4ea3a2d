// The fast way to the groups of an analysis run. It makes exactly the decisions of the plain pair
// loop (every pair through SentenceSimilarity) but touches few pairs: candidates whose length
// cannot reach the threshold are never looked at, a character-count bound rejects most of the
// rest, and the survivors go through a bit-parallel LCS that stops as soon as the threshold is out
// of reach. Heads are worked on by several threads ahead of time; the calling thread replays the
// greedy grouping in list order, so the result does not depend on the thread count or timing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/AnalysisOptions.h"
#include "analysis/SentenceSimilarity.h"
#include "analysis/SimilarityGrouping.h"

namespace kelvora {

// The similarity decision in integers: 2L / (m + n) >= 0.8 as doubles, for L the LCS length and
// m + n the two lengths together, is 5L >= 2(m + n); pairs beyond MaxComparedLength never count.
constexpr bool IsSimilarByLcs(std::size_t lcs, std::size_t totalLength) {
    return totalLength <= MaxComparedLength && 5 * lcs >= 2 * totalLength;
}

// The least LCS length that makes a pair of these lengths similar.
constexpr std::size_t SimilarLcsNeeded(std::size_t totalLength) { return (2 * totalLength + 4) / 5; }

// The same decisions for any threshold: 2L / (m + n) >= a / b is 2bL >= a(m + n). The products
// stay far below 2^64 (a and b are at most 10^6, lengths at most a few 10^9).
constexpr bool IsSimilarByLcs(std::size_t lcs, std::size_t totalLength, const PairRule& rule) {
    return totalLength <= rule.maxTotal && std::uint64_t{2} * rule.threshold.denominator * lcs >=
                                               std::uint64_t{rule.threshold.numerator} * totalLength;
}
constexpr std::size_t SimilarLcsNeeded(std::size_t totalLength, const ThresholdFraction& threshold) {
    const std::uint64_t twice = std::uint64_t{2} * threshold.denominator;
    return static_cast<std::size_t>((std::uint64_t{threshold.numerator} * totalLength + twice - 1) / twice);
}

// Where the pairs went, for measuring the engine (all threads together).
struct ComparisonStats {
    std::size_t lengthMatched = 0;    // later candidates of a fitting length, taken or not
    std::size_t taken = 0;            // of those, skipped because already taken
    std::size_t countRejected = 0;    // rejected by the character-count bound
    std::size_t lcsRuns = 0;          // decided by the bit-parallel LCS
    std::size_t similar = 0;          // of those, similar
    std::size_t headsComputed = 0;    // heads whose candidates were searched
    std::size_t headsWasted = 0;      // of those, heads taken by the time they were replayed
};

struct ComparisonOptions {
    // Threads that compare, the calling thread included; 0 picks the machine's core count.
    unsigned threads = 0;
    // Filled in when given.
    ComparisonStats* stats = nullptr;
    // Off only to measure what the character-count bounds save: every pair of a fitting length
    // then goes to the LCS.
    bool countBounds = true;
    // The widest vectors the engine may use where the processor has them: 512 bits (the default),
    // 256, or 128 for the forms every x86-64 runs. Lower only to check and measure the narrower
    // forms; the result is the same.
    unsigned vectorBits = 512;
    // The threshold and the length limit of the decision.
    PairRule rule{};
};

// The groups of FindSimilarGroupsByPairs, with onHead called the same way: for every index in
// order, on the calling thread. Any worker threads live only inside the call.
std::vector<SentenceGroup> FindSimilarGroupsFast(const SentenceList& sentences, const HeadCallback& onHead,
                                                 const ComparisonOptions& options = {});

// For every sentence the band of its most similar earlier sentence, as FindBestEarlierBandsByPairs
// gives it; options.rule.maxTotal limits the pairs. Each sentence looks at its earlier partners of
// the nearest lengths first, and every band it reaches narrows the lengths and raises the
// character-count bound that the rest must pass. Given the groups found at options.rule.threshold,
// their members start from the band that holds the threshold.
std::vector<SimilarityBand> FindBestEarlierBands(const SentenceList& sentences, const ComparisonOptions& options = {},
                                                 const std::vector<SentenceGroup>* groups = nullptr);

}  // namespace kelvora
