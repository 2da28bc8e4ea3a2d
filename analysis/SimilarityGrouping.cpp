#include "analysis/SimilarityGrouping.h"

#include "analysis/ComparisonEngine.h"
#include "analysis/SentenceSimilarity.h"

namespace kelvora {

bool AreSimilar(std::u16string_view head, std::u16string_view candidate) {
    // Shorter first; on equal lengths the head (the earlier sentence) comes first.
    const double similarity = candidate.size() < head.size()
                                  ? SentenceSimilarity(candidate.data(), candidate.size(), head.data(), head.size())
                                  : SentenceSimilarity(head.data(), head.size(), candidate.data(), candidate.size());
    return similarity >= SimilarityThreshold;  // NaN never counts
}

std::vector<SentenceGroup> FindSimilarGroupsByPairs(const SentenceList& sentences, const HeadCallback& onHead) {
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
            if (AreSimilar(sentences[head], sentences[candidate])) {
                group.members.push_back(static_cast<std::uint32_t>(candidate));
                taken[candidate] = true;
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<SentenceGroup> FindSimilarGroups(const SentenceList& sentences, const HeadCallback& onHead) {
    return FindSimilarGroupsFast(sentences, onHead);
}

}  // namespace kelvora
