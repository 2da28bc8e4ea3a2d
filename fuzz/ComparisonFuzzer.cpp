// The comparison engine against the plain pair loop on small sentence lists built from the input:
// the groups at a threshold, and every sentence's best band against its earlier ones. The first
// byte picks the alphabet (a few letters, CJK, surrogate halves, or any unit) and the threshold;
// every further byte is an instruction: FF starts an empty sentence, FE a copy of the previous one,
// C0..FD deletes a unit of the current sentence, anything else appends a unit. Copies with a few
// edits make the near-duplicates that exercise the fast paths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/ComparisonEngine.h"
#include "analysis/SimilarityGrouping.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool SameGroups(const std::vector<kelvora::SentenceGroup>& a, const std::vector<kelvora::SentenceGroup>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].head != b[i].head || a[i].members != b[i].members) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    if (size == 0) return 0;
    struct Alphabet {
        char16_t first;
        unsigned count;
    };
    static constexpr Alphabet alphabets[] = {{u'a', 4}, {u'a', 26}, {0x4E00, 8}, {0xD800, 0x800}, {0, 0xC0}};
    const Alphabet alphabet = alphabets[data[0] % std::size(alphabets)];
    static constexpr ThresholdFraction thresholds[] = {{4, 5}, {1, 2}, {19, 20}, {1, 1}, {2, 3}, {17, 20}, {1, 100}};
    PairRule rule;
    rule.threshold = thresholds[(data[0] / std::size(alphabets)) % std::size(thresholds)];
    SentenceList sentences(1);
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t op = data[i];
        std::u16string& current = sentences.back();
        if (op == 0xFF) {
            sentences.emplace_back();
        } else if (op == 0xFE) {
            sentences.push_back(sentences.back());
        } else if (op >= 0xC0) {
            if (!current.empty()) current.erase((op - 0xC0u) % current.size(), 1);
        } else {
            const std::size_t at = current.empty() ? 0 : (op * 7u) % (current.size() + 1);
            current.insert(current.begin() + static_cast<std::ptrdiff_t>(at),
                           static_cast<char16_t>(alphabet.first + op % alphabet.count));
        }
    }

    std::size_t plainHeads = 0;
    const auto plain =
        FindSimilarGroupsByPairs(sentences, [&](std::size_t head) { FUZZ_CHECK(head == plainHeads++); }, rule);
    FUZZ_CHECK(plainHeads == sentences.size());
    std::size_t fastHeads = 0;
    const auto fast = FindSimilarGroups(sentences, [&](std::size_t head) { FUZZ_CHECK(head == fastHeads++); }, rule);
    FUZZ_CHECK(fastHeads == sentences.size());
    FUZZ_CHECK(SameGroups(fast, plain));

    ComparisonOptions oneThreadNoBounds;
    oneThreadNoBounds.threads = 1;
    oneThreadNoBounds.countBounds = false;
    oneThreadNoBounds.rule = rule;
    FUZZ_CHECK(SameGroups(FindSimilarGroupsFast(sentences, nullptr, oneThreadNoBounds), plain));
    ComparisonOptions threeThreads;
    threeThreads.threads = 3;
    threeThreads.rule = rule;
    FUZZ_CHECK(SameGroups(FindSimilarGroupsFast(sentences, nullptr, threeThreads), plain));

    // The report's bands: each sentence's best earlier match, found fast, with and without the
    // groups' head start, equals the plain search over every earlier pair.
    const auto bands = FindBestEarlierBandsByPairs(sentences, rule.maxTotal);
    FUZZ_CHECK(FindBestEarlierBands(sentences, threeThreads) == bands);
    FUZZ_CHECK(FindBestEarlierBands(sentences, oneThreadNoBounds, &plain) == bands);
    return 0;
}
