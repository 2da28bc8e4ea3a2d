// The comparison at the heart of an analysis run: each sentence not yet taken heads a group of all
// later, not yet taken sentences similar to it (SentenceSimilarity >= SimilarityThreshold, shorter
// sentence first, the earlier one first when equally long). Grouping is greedy and not transitive:
// members are never compared with one another and a taken sentence never heads or joins a group.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/AnalysisOptions.h"
#include "analysis/SentenceList.h"

namespace kelvora {

struct SentenceGroup {
    std::uint32_t head;
    std::vector<std::uint32_t> members;  // ascending; empty for a sentence without near-duplicates
};

// Called for every index i from 0 to n - 1, in order, on the calling thread, before head i is
// decided (also when i is already taken): the run's progress and event pump hang off it.
using HeadCallback = std::function<void(std::size_t head)>;

// One entry per head, in list order. Empty entries count as taken from the start. Runs the
// comparison engine (ComparisonEngine.h): worker threads may compare while onHead runs, and they
// end before the call returns or throws.
std::vector<SentenceGroup> FindSimilarGroups(const SentenceList& sentences, const HeadCallback& onHead,
                                             const PairRule& rule = {});

// The same decisions made the plain way, every pair through SentenceSimilarity: the reference that
// faster engines are checked against.
std::vector<SentenceGroup> FindSimilarGroupsByPairs(const SentenceList& sentences, const HeadCallback& onHead,
                                                    const PairRule& rule = {});

// Similarity bands of a report, best first: 100 %, 95-99 %, 85-94 %, 75-84 %, 50-74 %, below 50 %.
enum class SimilarityBand : std::uint8_t { Exact, From95, From85, From75, From50, Below50 };
inline constexpr std::size_t SimilarityBandCount = 6;
// The lower bound of every band but the last, as exact fractions.
inline constexpr ThresholdFraction SimilarityBandFloors[SimilarityBandCount - 1] = {{1, 1}, {19, 20}, {17, 20}, {3, 4}, {1, 2}};

// The band of a pair from its LCS and lengths, decided in integers; pairs beyond maxTotal are
// below 50 %.
SimilarityBand BandOfPair(std::size_t lcs, std::size_t totalLength, std::size_t maxTotal);

// For every sentence the band of its most similar earlier sentence (below 50 % for the first, for
// empty ones and for those without a partner at 50 % or more), every earlier pair through
// LcsLength: the reference for the engine's FindBestEarlierBands.
std::vector<SimilarityBand> FindBestEarlierBandsByPairs(const SentenceList& sentences, std::size_t maxTotal);

// Whether a head and a later candidate are similar, exactly as the grouping decides it: the
// measure's double compared with the threshold's double.
bool AreSimilar(std::u16string_view head, std::u16string_view candidate, const PairRule& rule = {});

}  // namespace kelvora
