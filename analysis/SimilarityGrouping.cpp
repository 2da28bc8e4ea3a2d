/*
 * Decides whether two sentences are similar and builds groups and report bands from such
 * decisions. The ByPairs functions are plain double loops over the list, with AreSimilar or
 * LcsLength called for the pairs that remain after skipping; FindSimilarGroups instead passes the
 * list, the callback and the rule to the comparison engine. BandOfPair turns one LCS length into a
 * band. Nothing is kept between calls.
 */
#include "analysis/SimilarityGrouping.h"

#include <algorithm>

#include "analysis/ComparisonEngine.h"
#include "analysis/SentenceSimilarity.h"

namespace kelvora {

// Three ranges of total length: above rule.maxTotal the pair is rejected unmeasured, above
// MaxComparedLength it goes through LcsLength, because SentenceSimilarity would return 0.0 there,
// and the rest takes the stack version. Both routes divide 2L by the total as doubles.
bool AreSimilar(std::u16string_view head, std::u16string_view candidate, const PairRule& rule) {
    const std::size_t total = head.size() + candidate.size();
    if (total > rule.maxTotal) return false;
    if (total > MaxComparedLength) {
        const std::size_t lcs = LcsLength(head.data(), head.size(), candidate.data(), candidate.size());
        return static_cast<double>(2 * lcs) / static_cast<double>(total) >= rule.threshold.AsDouble();
    }
    // Shorter first; on equal lengths the head (the earlier sentence) comes first.
    const double similarity = candidate.size() < head.size()
                                  ? SentenceSimilarity(candidate.data(), candidate.size(), head.data(), head.size())
                                  : SentenceSimilarity(head.data(), head.size(), candidate.data(), candidate.size());
    return similarity >= rule.threshold.AsDouble();  // NaN never counts
}

std::vector<SentenceGroup> FindSimilarGroupsByPairs(const SentenceList& sentences, const HeadCallback& onHead,
                                                    const PairRule& rule) {
    const std::size_t count = sentences.size();
    std::vector<bool> taken(count);
    for (std::size_t i = 0; i < count; ++i) taken[i] = sentences[i].empty();
    std::vector<SentenceGroup> groups;
    for (std::size_t head = 0; head < count; ++head) {
        if (onHead) onHead(head);
        if (taken[head]) continue;
        SentenceGroup group{static_cast<std::uint32_t>(head), {}};
        for (std::size_t candidate = head + 1; candidate < count; ++candidate) {
            if (taken[candidate]) continue;
            if (AreSimilar(sentences[head], sentences[candidate], rule)) {
                group.members.push_back(static_cast<std::uint32_t>(candidate));
                // Taking the candidate here keeps it out of later groups, and the outer loop will
                // skip it as a head. Candidates start at head + 1, so members come out ascending.
                taken[candidate] = true;
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<SentenceGroup> FindSimilarGroups(const SentenceList& sentences, const HeadCallback& onHead,
                                             const PairRule& rule) {
    ComparisonOptions options;
    options.rule = rule;
    return FindSimilarGroupsFast(sentences, onHead, options);
}

SimilarityBand BandOfPair(std::size_t lcs, std::size_t totalLength, std::size_t maxTotal) {
    // The floors run from best to worst, so the first one met is the best band. With lcs 9 and
    // total length 20 the ratio is 0.9: it misses 1/1 and 19/20, meets 17/20 and gives From85.
    for (std::size_t band = 0; band < SimilarityBandCount - 1; ++band) {
        if (IsSimilarByLcs(lcs, totalLength, PairRule{SimilarityBandFloors[band], maxTotal})) return static_cast<SimilarityBand>(band);
    }
    return SimilarityBand::Below50;
}

std::vector<SimilarityBand> FindBestEarlierBandsByPairs(const SentenceList& sentences, std::size_t maxTotal) {
    std::vector<SimilarityBand> bands(sentences.size(), SimilarityBand::Below50);
    for (std::size_t j = 0; j < sentences.size(); ++j) {
        if (sentences[j].empty()) continue;
        for (std::size_t i = 0; i < j; ++i) {
            if (sentences[i].empty()) continue;
            const std::size_t lcs = LcsLength(sentences[i].data(), sentences[i].size(), sentences[j].data(), sentences[j].size());
            // Better bands have smaller enumerator values, so std::min keeps the best one; the
            // start value Below50 is the largest.
            bands[j] = std::min(bands[j], BandOfPair(lcs, sentences[i].size() + sentences[j].size(), maxTotal));
        }
    }
    return bands;
}

}  // namespace kelvora
