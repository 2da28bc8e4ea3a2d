// The comparison at the heart of an analysis run: each sentence not yet taken heads a group of all
// later, not yet taken sentences similar to it (SentenceSimilarity >= SimilarityThreshold, shorter
// sentence first, the earlier one first when equally long). Grouping is greedy and not transitive:
// members are never compared with one another and a taken sentence never heads or joins a group.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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
std::vector<SentenceGroup> FindSimilarGroups(const SentenceList& sentences, const HeadCallback& onHead);

// The same decisions made the plain way, every pair through SentenceSimilarity: the reference that
// faster engines are checked against.
std::vector<SentenceGroup> FindSimilarGroupsByPairs(const SentenceList& sentences, const HeadCallback& onHead);

// Whether a head and a later candidate are similar, exactly as the grouping decides it.
bool AreSimilar(std::u16string_view head, std::u16string_view candidate);

}  // namespace kelvora
