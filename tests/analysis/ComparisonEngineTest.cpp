#include "analysis/ComparisonEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/LcsBitParallel.h"
#include "analysis/LcsEightLanes.h"
#include "analysis/SentenceSimilarity.h"
#include "analysis/SimilarityGrouping.h"

#include "tests/support/ReferenceLcs.h"

namespace kelvora {
namespace {

using testing::ReferenceLcs;

// The decision of the plain pair loop, straight from the reference measure.
bool ReferenceSimilar(const std::u16string& head, const std::u16string& candidate) {
    const double similarity = candidate.size() < head.size()
                                  ? SentenceSimilarity(candidate.data(), candidate.size(), head.data(), head.size())
                                  : SentenceSimilarity(head.data(), head.size(), candidate.data(), candidate.size());
    return similarity >= SimilarityThreshold;
}

std::string Describe(const std::u16string& s) {
    std::string out = std::to_string(s.size()) + ":";
    for (std::size_t i = 0; i < std::min<std::size_t>(s.size(), 24); ++i) {
        const char16_t c = s[i];
        out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
    }
    return out;
}

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }

    // Characters from a window of the code space: a few letters, CJK, or surrogate halves.
    std::u16string Text(std::size_t length, char16_t first, std::size_t alphabet) {
        std::u16string s(length, first);
        for (auto& c : s) c = static_cast<char16_t>(first + Below(alphabet));
        return s;
    }

    // Up to `edits` random deletions, insertions and substitutions.
    std::u16string Edit(std::u16string s, std::size_t edits, char16_t first, std::size_t alphabet) {
        for (std::size_t e = 0; e < edits; ++e) {
            const auto c = static_cast<char16_t>(first + Below(alphabet));
            switch (Below(3)) {
            case 0:
                if (s.size() > 1) s.erase(Below(s.size()), 1);
                break;
            case 1: s.insert(s.begin() + static_cast<std::ptrdiff_t>(Below(s.size() + 1)), c); break;
            default:
                if (!s.empty()) s[Below(s.size())] = c;
            }
        }
        return s;
    }

private:
    std::mt19937 random_;
};

std::vector<std::uint32_t> ExpectedMembers(const std::vector<std::u16string>& list) {
    std::vector<std::uint32_t> members;
    for (std::size_t j = 1; j < list.size(); ++j) {
        if (!list[j].empty() && ReferenceSimilar(list[0], list[j])) members.push_back(static_cast<std::uint32_t>(j));
    }
    return members;
}

// The engine's decisions for one head against many candidates: in a list that starts with the head
// nothing is taken yet when head 0 is decided, so its group is exactly its similar candidates.
void ExpectSameDecisions(const std::u16string& head, const std::vector<std::u16string>& candidates) {
    SentenceList list{head};
    list.insert(list.end(), candidates.begin(), candidates.end());
    const auto groups = FindSimilarGroupsFast(list, nullptr, ComparisonOptions{1});
    ASSERT_FALSE(groups.empty());
    ASSERT_EQ(groups[0].head, 0u);
    const auto expected = ExpectedMembers(list);
    if (groups[0].members == expected) return;
    std::vector<std::uint32_t> wrong;
    std::set_symmetric_difference(groups[0].members.begin(), groups[0].members.end(), expected.begin(), expected.end(),
                                  std::back_inserter(wrong));
    ADD_FAILURE() << "head " << Describe(head) << ", first wrong candidate " << Describe(list[wrong.front()])
                  << " (LCS " << ReferenceLcs(head, list[wrong.front()]) << ")";
}

TEST(ComparisonEngine, IntegerDecisionEqualsDoubleComparisonForEveryLength) {
    // Every (L, m + n) that can occur: L is at most the shorter length, so 2L <= m + n.
    std::size_t disagreements = 0;
    for (std::size_t total = 1; total <= 2100; ++total) {
        for (std::size_t lcs = 0; 2 * lcs <= total; ++lcs) {
            const double measured =
                total > MaxComparedLength ? 0.0 : static_cast<double>(2 * lcs) / static_cast<double>(total);
            if ((measured >= SimilarityThreshold) != IsSimilarByLcs(lcs, total)) ++disagreements;
        }
        if (total <= MaxComparedLength && 2 * SimilarLcsNeeded(total) <= total) {
            EXPECT_TRUE(IsSimilarByLcs(SimilarLcsNeeded(total), total)) << total;
            EXPECT_FALSE(IsSimilarByLcs(SimilarLcsNeeded(total) - 1, total)) << total;
        }
    }
    EXPECT_EQ(disagreements, 0u);
    EXPECT_TRUE(IsSimilarByLcs(4, 10));  // exactly 4/5
}

TEST(ComparisonEngine, SetBitsAreCountedAlikeWithAndWithoutTheInstruction) {
    const std::uint64_t words[] = {0, 1, ~std::uint64_t{0}, std::uint64_t{1} << 63, 0x8000000000000001u,
                                   0x5555555555555555u, 0x0123456789ABCDEFu, 0xFFFFFFFF00000000u};
    for (std::uint64_t word : words) {
        EXPECT_EQ(CountOnesPortable(word), static_cast<std::size_t>(std::popcount(word))) << word;
        EXPECT_EQ(CountOnes(word), static_cast<std::size_t>(std::popcount(word))) << word;
    }
}

// The bit-parallel masks of a pattern by character, for LcsAtLeast's lookup; each row is followed by
// the zeros LcsAtLeastEach's band windows read.
class PatternMasks {
public:
    explicit PatternMasks(const std::u16string& pattern) : none_((pattern.size() + 63) / 64 + LcsBandMaxWords, 0) {
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            auto& m = masks_[pattern[k]];
            m.resize(none_.size());
            m[k / 64] |= std::uint64_t{1} << (k % 64);
        }
    }
    const std::uint64_t* Of(char16_t c) const {
        const auto found = masks_.find(c);
        return found == masks_.end() ? none_.data() : found->second.data();
    }

private:
    std::vector<std::uint64_t> none_;
    std::map<char16_t, std::vector<std::uint64_t>> masks_;
};

TEST(ComparisonEngine, BitParallelLcsAgreesWithDynamicProgramming) {
    Generator generate(4001);
    // Lengths cross word boundaries (63, 64, 65, 128, ...) and reach the multi-word path.
    const std::size_t lengths[] = {1, 2, 7, 63, 64, 65, 127, 128, 129, 200, 300, 520};
    for (int round = 0; round < 250; ++round) {
        const std::size_t alphabet = 1 + generate.Below(round % 2 == 0 ? 4 : 40);
        const std::u16string pattern = generate.Text(lengths[generate.Below(std::size(lengths))], u'a', alphabet);
        const std::u16string text = round % 3 == 0 ? generate.Edit(pattern, generate.Below(pattern.size() / 3 + 2), u'a', alphabet)
                                                   : generate.Text(lengths[generate.Below(std::size(lengths))], u'a', alphabet);
        const PatternMasks masks(pattern);
        auto lookup = [&](char16_t c) { return masks.Of(c); };
        const std::size_t lcs = ReferenceLcs(pattern, text);
        const std::size_t needs[] = {0, lcs > 0 ? lcs - 1 : 0, lcs, lcs + 1, generate.Below(text.size() + 2)};
        for (std::size_t need : needs) {
            ASSERT_EQ(LcsAtLeast(pattern.size(), text.data(), text.size(), need, lookup), lcs >= need)
                << "round " << round << ", need " << need << ", lcs " << lcs;
        }
        // Two texts at once, of other lengths and needs, each settled at its own time.
        const std::u16string other = generate.Below(2) == 0 ? generate.Edit(pattern, generate.Below(pattern.size() / 4 + 2), u'a', alphabet)
                                                            : generate.Text(1 + generate.Below(2 * pattern.size()), u'a', alphabet);
        const std::size_t otherLcs = ReferenceLcs(pattern, other);
        const char16_t* const texts[2] = {text.data(), other.data()};
        const std::size_t lengths[2] = {text.size(), other.size()};
        for (std::size_t need : needs) {
            for (std::size_t otherNeed : {otherLcs, otherLcs + 1, otherLcs > 2 ? otherLcs - 2 : 0}) {
                const std::size_t pairNeeds[2] = {need, otherNeed};
                bool reached[2] = {false, false};
                LcsAtLeastTwo(pattern.size(), texts, lengths, pairNeeds, lookup, reached);
                EXPECT_EQ(reached[0], lcs >= need) << "round " << round << ", need " << need << ", lcs " << lcs;
                EXPECT_EQ(reached[1], otherLcs >= otherNeed)
                    << "round " << round << ", need " << otherNeed << ", lcs " << otherLcs << ", length " << other.size();
            }
        }
    }
}

// Counts in LcsCountBins bins (the unit's value modulo the bin count), as LcsStreamedCounts wants
// them: the pattern's from every eighth unit on, saturated; each text's in rows of `stride` bytes,
// or none when a count exceeds 255.
struct CountTables {
    std::vector<std::uint8_t> patternSuffixes;
    std::vector<std::vector<std::uint8_t>> texts;
    std::vector<const std::uint8_t*> textPointers;
};

CountTables CountsFor(const std::u16string& pattern, const std::vector<std::u16string>& texts, std::size_t stride) {
    CountTables tables;
    for (std::size_t start = 0; start <= pattern.size(); start += 8) {
        std::vector<std::size_t> counts(LcsCountBins, 0);
        for (std::size_t k = start; k < pattern.size(); ++k) ++counts[pattern[k] % LcsCountBins];
        for (std::size_t count : counts) tables.patternSuffixes.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(count, 255)));
    }
    for (const auto& text : texts) {
        std::vector<std::size_t> counts(LcsCountBins, 0);
        for (char16_t c : text) ++counts[c % LcsCountBins];
        std::vector<std::uint8_t> rows(4 * stride, 0xEE);
        for (std::size_t bin = 0; bin < LcsCountBins; ++bin) rows[(bin / 8) * stride + bin % 8] = static_cast<std::uint8_t>(counts[bin]);
        const bool fits = *std::max_element(counts.begin(), counts.end()) <= 255;
        tables.texts.push_back(fits ? rows : std::vector<std::uint8_t>{});
    }
    for (const auto& rows : tables.texts) tables.textPointers.push_back(rows.empty() ? nullptr : rows.data());
    return tables;
}

// LcsAtLeastEach, with and without the count bound, on texts that share the pattern's counts but
// not its order (shuffled), near copies, random texts and runs of one character (counts past 255,
// which the pattern saturates and a text cannot give), each at needs around its LCS. Near copies of
// long patterns at such needs take the band windows of one to four words, which move as they go.
TEST(ComparisonEngine, EachTextAgreesWithDynamicProgrammingWithAndWithoutCounts) {
    Generator generate(5150);
    std::mt19937 shuffler(5151);
    const std::size_t lengths[] = {1, 8, 9, 63, 64, 65, 130, 200, 257, 300, 520, 700};
    for (int round = 0; round < 120; ++round) {
        // Small alphabets put many characters into one bin; 40 letters starting at 'a' wrap the bins.
        const std::size_t alphabet = 1 + generate.Below(round % 3 == 0 ? 3 : 40);
        const std::u16string pattern = generate.Text(lengths[generate.Below(std::size(lengths))], u'a', alphabet);
        std::vector<std::u16string> texts;
        std::vector<std::size_t> needs;
        for (int t = 0; t < 12; ++t) {
            std::u16string text;
            switch (t % 4) {
            case 0:
                text = pattern;
                std::shuffle(text.begin(), text.end(), shuffler);
                break;
            case 1: text = generate.Edit(pattern, generate.Below(pattern.size() / 4 + 2), u'a', alphabet); break;
            case 2: text = generate.Text(lengths[generate.Below(std::size(lengths))], u'a', alphabet); break;
            default: text = std::u16string(260 + generate.Below(300), static_cast<char16_t>(u'a' + generate.Below(alphabet)));
            }
            const std::size_t lcs = ReferenceLcs(pattern, text);
            for (std::size_t need : {lcs, lcs + 1, lcs > 0 ? lcs - 1 : 0, SimilarLcsNeeded(pattern.size() + text.size())}) {
                texts.push_back(text);
                needs.push_back(need);
            }
        }
        const PatternMasks masks(pattern);
        auto lookup = [&](char16_t c) { return masks.Of(c); };
        const std::size_t stride = round % 2 == 0 ? 8 : 64;
        const CountTables tables = CountsFor(pattern, texts, stride);
        LcsStreamedCounts counts;
        counts.patternSuffixes = tables.patternSuffixes.data();
        counts.texts = tables.textPointers.data();
        counts.textRowStride = stride;
        std::vector<const char16_t*> pointers;
        std::vector<std::size_t> textLengths;
        for (const auto& text : texts) {
            pointers.push_back(text.data());
            textLengths.push_back(text.size());
        }
        const LcsStreamedCounts* const variants[] = {nullptr, &counts};
        for (const LcsStreamedCounts* given : variants) {
            auto reached = std::make_unique<bool[]>(texts.size());
            LcsAtLeastEach(pattern.size(), pointers.data(), textLengths.data(), needs.data(), texts.size(), lookup, given,
                           reached.get());
            for (std::size_t j = 0; j < texts.size(); ++j) {
                const std::size_t lcs = ReferenceLcs(pattern, texts[j]);
                ASSERT_EQ(reached[j], lcs >= needs[j])
                    << "round " << round << (given ? " with" : " without") << " counts, pattern " << Describe(pattern)
                    << ", text " << Describe(texts[j]) << ", need " << needs[j] << ", lcs " << lcs;
            }
        }
    }
}

// The vector forms decide up to eight texts against one sentence, each with its own length and
// need: with the texts as the patterns of the lanes, and (for sentences of up to 512 units) with
// the sentence as the pattern and the texts streamed.
TEST(ComparisonEngine, EightLanesAgreeWithDynamicProgramming) {
    if (!HasLcsLanes()) GTEST_SKIP() << "this processor has no 512-bit vectors with per-lane bit counts";
    Generator generate(8008);
    const std::size_t lengths[] = {1, 5, 63, 64, 65, 128, 129, 200, 256, 300, 512, 513, 700};
    std::vector<std::uint64_t> scratch;
    // The sentence's masks by character, as the streamed form reads them; cleared after each round.
    std::vector<std::uint64_t> masks(0x10000 * LcsStreamedRowWords(64 * LcsStreamedMaxWords), 0);
    for (int round = 0; round < 300; ++round) {
        const std::size_t alphabet = 1 + generate.Below(round % 2 == 0 ? 4 : 60);
        const std::u16string sentence = generate.Text(lengths[generate.Below(std::size(lengths))], u'a', alphabet);
        // Slots as the engine numbers them: the sentence's distinct characters from 1.
        std::vector<std::uint32_t> slotOf(0x10000, 0);
        std::size_t slots = 0;
        for (char16_t c : sentence) {
            if (slotOf[c] == 0) slotOf[c] = static_cast<std::uint32_t>(++slots);
        }
        const std::size_t words = (sentence.size() + 63) / 64;
        const bool streamed = words <= LcsStreamedMaxWords;
        const std::size_t rowWords = LcsStreamedRowWords(sentence.size());
        if (streamed) {
            for (std::size_t k = 0; k < sentence.size(); ++k) masks[sentence[k] * rowWords + k / 64] |= std::uint64_t{1} << (k % 64);
        }
        const std::size_t count = 1 + generate.Below(LcsLanes);
        // Half the rounds with texts of one length, as the band search batches them.
        const bool oneLength = round % 2 == 0;
        const std::size_t sharedLength = lengths[generate.Below(std::size(lengths))];
        std::vector<std::u16string> texts;
        std::vector<std::size_t> lcs;
        for (std::size_t j = 0; j < count; ++j) {
            std::u16string text = generate.Below(3) == 0 ? generate.Edit(sentence, generate.Below(sentence.size() / 3 + 2), u'a', alphabet)
                                                          : generate.Text(lengths[generate.Below(std::size(lengths))], u'a', alphabet);
            if (oneLength) text = generate.Text(sharedLength, u'a', alphabet);
            if (oneLength && j % 2 == 1 && sentence.size() >= sharedLength) text = generate.Edit(sentence.substr(0, sharedLength), 0, u'a', alphabet);
            lcs.push_back(ReferenceLcs(sentence, text));
            // The streamed form may read a few units past each text's end; the engine pads its
            // texts so, and zero units have no row bits here.
            texts.push_back(text + std::u16string(LcsStreamedPadding, u'\0'));
        }
        // Needs at, just above and just below each LCS, anywhere in range, the grouping's, and close
        // to the lengths (where the streamed form keeps only a band of rows).
        // The streamed form takes every variant's texts in one call (up to 48), so that lanes
        // decided early take further texts.
        std::vector<const std::uint16_t*> allPointers;
        std::vector<std::size_t> allLengths;
        std::vector<std::size_t> allNeeds;
        std::vector<std::size_t> allLcs;
        for (int variant = 0; variant < 6; ++variant) {
            std::vector<const std::uint16_t*> pointers;
            std::vector<std::size_t> textLengths;
            std::vector<std::size_t> needs;
            for (std::size_t j = 0; j < count; ++j) {
                const std::size_t most = std::min(sentence.size(), texts[j].size() - LcsStreamedPadding);
                const std::size_t total = sentence.size() + texts[j].size() - LcsStreamedPadding;
                std::size_t need = variant == 0   ? lcs[j]
                                   : variant == 1 ? lcs[j] + 1
                                   : variant == 2 ? lcs[j] - (lcs[j] > 0 ? 1 : 0)
                                   : variant == 3 ? 1 + generate.Below(most)
                                   // The grouping's need, and needs near the lengths: narrow bands.
                                   : variant == 4 ? (2 * total + 4) / 5
                                                  : most - std::min<std::size_t>(most - 1, generate.Below(12));
                need = std::clamp<std::size_t>(need, 1, most);
                pointers.push_back(reinterpret_cast<const std::uint16_t*>(texts[j].data()));
                textLengths.push_back(texts[j].size() - LcsStreamedPadding);
                needs.push_back(need);
            }
            allPointers.insert(allPointers.end(), pointers.begin(), pointers.end());
            allLengths.insert(allLengths.end(), textLengths.begin(), textLengths.end());
            allNeeds.insert(allNeeds.end(), needs.begin(), needs.end());
            allLcs.insert(allLcs.end(), lcs.begin(), lcs.end());
            if (LcsLanesRows(slots, *std::max_element(textLengths.begin(), textLengths.end())) > LcsLanesMaxRows) continue;
            bool reached[LcsLanes] = {};
            LcsAtLeastEight(reinterpret_cast<const std::uint16_t*>(sentence.data()), sentence.size(), slots, slotOf.data(),
                            pointers.data(), textLengths.data(), needs.data(), count, scratch, reached);
            for (std::size_t j = 0; j < count; ++j) {
                EXPECT_EQ(reached[j], lcs[j] >= needs[j]) << "round " << round << ", lane " << j << ", need " << needs[j]
                                                          << ", lcs " << lcs[j] << ", lengths " << sentence.size() << "/"
                                                          << textLengths[j];
            }
        }
        if (streamed) {
            const std::unique_ptr<bool[]> reached = std::make_unique<bool[]>(allPointers.size());
            LcsAtLeastStreamed(masks.data(), sentence.size(), allPointers.data(), allLengths.data(), allNeeds.data(),
                               allPointers.size(), reached.get());
            for (std::size_t j = 0; j < allPointers.size(); ++j) {
                EXPECT_EQ(reached[j], allLcs[j] >= allNeeds[j]) << "streamed, round " << round << ", text " << j << ", need "
                                                                << allNeeds[j] << ", lcs " << allLcs[j] << ", lengths "
                                                                << sentence.size() << "/" << allLengths[j];
            }
            for (char16_t c : sentence) std::fill_n(masks.begin() + static_cast<std::ptrdiff_t>(c * rowWords), words, 0);
        }
    }
}

TEST(ComparisonEngine, PairDecisionsMatchSentenceSimilarity) {
    struct Alphabet {
        const char* name;
        char16_t first;
        std::size_t size;
    };
    const Alphabet alphabets[] = {
        {"one letter", u'a', 1},
        {"two letters", u'a', 2},
        {"four letters", u'a', 4},
        {"ASCII", u' ', 95},
        {"CJK", u'\u4E00', 3000},      // many distinct characters: histogram bins are shared
        {"surrogates", u'\xD800', 2048},  // pairs and lone halves alike, compared unit by unit
        {"top of the code space", u'\xFFC0', 64},
    };
    Generator generate(20261217);
    for (const auto& alphabet : alphabets) {
        SCOPED_TRACE(alphabet.name);
        for (int round = 0; round < 25; ++round) {
            const std::u16string head = generate.Text(2 + generate.Below(round % 4 == 0 ? 300 : 90), alphabet.first, alphabet.size);
            std::vector<std::u16string> candidates;
            for (int c = 0; c < 40; ++c) {
                // Edits around a fifth of the length put the pair near the 0.8 boundary.
                const std::size_t edits = head.size() / 10 + generate.Below(head.size() / 5 + 3);
                candidates.push_back(generate.Edit(head, edits, alphabet.first, alphabet.size));
            }
            for (int c = 0; c < 10; ++c) candidates.push_back(generate.Text(1 + generate.Below(2 * head.size()), alphabet.first, alphabet.size));
            ExpectSameDecisions(head, candidates);
        }
    }
}

TEST(ComparisonEngine, PairDecisionsAtTheBoundaries) {
    const std::u16string x1198(1198, u'x');
    struct BoundaryCase {
        const char* name;
        std::u16string head;
        std::vector<std::u16string> candidates;
    };
    auto prefix = [](const std::u16string& s, std::size_t n) { return s.substr(0, n); };
    std::u16string mixed1198;
    for (std::size_t i = 0; i < 1198; ++i) mixed1198 += static_cast<char16_t>(u'a' + (i * 7) % 23);
    const BoundaryCase cases[] = {
        // 799 + 1198 = 1997 with L = 799: 5 * 799 >= 2 * 1997, similar at both extremes at once.
        {"longest similar pair", x1198, {prefix(x1198, 799), prefix(x1198, 798), prefix(x1198, 800)}},
        {"longest similar pair, mixed text", mixed1198, {prefix(mixed1198, 799), prefix(mixed1198, 798)}},
        {"shorter head", prefix(x1198, 799), {x1198, std::u16string(1199, u'x')}},
        // m + n around the cut-off of 1997.
        {"sums 1996 to 1999", std::u16string(998, u'y'), {std::u16string(998, u'y'), std::u16string(999, u'y'),
                                                          std::u16string(1000, u'y'), std::u16string(1001, u'y')}},
        {"too long to be compared", std::u16string(1300, u'z'), {std::u16string(1300, u'z'), std::u16string(900, u'z')}},
        // Ratio exactly 4/5: lengths 5 and 5 with a common subsequence of 4.
        {"exactly four fifths", u"abcde", {u"abxde", u"axcxe", u"abcd", u"abc", u"bcdef"}},
        {"shortest sentences", u"ab", {u"a", u"b", u"ab", u"ba", u"abc", u"xab", u"aab"}},
        {"one repeated character", std::u16string(64, u'a'),
         {std::u16string(52, u'a'), std::u16string(51, u'a'), std::u16string(80, u'a'), std::u16string(96, u'a'),
          std::u16string(40, u'a') + std::u16string(24, u'b')}},
        // 400 equal units overflow a histogram bin (counts stop at 255); such sentences skip the
        // count filter rather than be rejected by a bound that is too low.
        {"overflowing character counts", std::u16string(400, u'a'),
         {std::u16string(400, u'a'), std::u16string(350, u'a') + u"bc", std::u16string(240, u'a') + std::u16string(60, u'b'),
          std::u16string(250, u'b')}},
        {"surrogate pairs", u"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604",
         {u"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F605", u"\U0001F600\U0001F601\U0001F602\U0001F603",
          u"\xD83D\xDE00\xD83D\xD83D\xDE02\xD83D\xDE03\xD83D\xDE04"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameDecisions(c.head, c.candidates);
    }
}

struct HeadRecord {
    std::vector<std::size_t> heads;
    bool onCallingThread = true;
};

HeadCallback Recorder(HeadRecord& record) {
    const auto caller = std::this_thread::get_id();
    return [&record, caller](std::size_t head) {
        record.heads.push_back(head);
        record.onCallingThread = record.onCallingThread && std::this_thread::get_id() == caller;
    };
}

void ExpectSameGroups(const std::vector<SentenceGroup>& actual, const std::vector<SentenceGroup>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t g = 0; g < actual.size(); ++g) {
        ASSERT_EQ(actual[g].head, expected[g].head) << "group " << g;
        ASSERT_EQ(actual[g].members, expected[g].members) << "group " << g;
    }
}

// Sentences with near-duplicate families, empty (taken) entries, one-unit entries and entries too
// long to be compared.
SentenceList RandomList(Generator& generate, std::size_t count) {
    SentenceList list;
    const char16_t first = generate.Below(2) == 0 ? u'a' : u'\u3041';
    const std::size_t alphabet = 3 + generate.Below(30);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t kind = generate.Below(20);
        if (kind == 0) {
            list.emplace_back();
        } else if (kind == 1) {
            list.push_back(generate.Text(1, first, alphabet));
        } else if (kind == 2 && i == count / 2) {
            list.push_back(generate.Text(1199 + generate.Below(900), first, alphabet));
        } else if (kind < 12 && !list.empty()) {
            const auto& base = list[generate.Below(list.size())];
            list.push_back(generate.Edit(base.empty() ? u"xy" : base, generate.Below(base.size() / 4 + 2), first, alphabet));
        } else {
            list.push_back(generate.Text(2 + generate.Below(70), first, alphabet));
        }
    }
    return list;
}

TEST(ComparisonEngine, GroupsMatchThePairLoopOnRandomLists) {
    Generator generate(77);
    for (int round = 0; round < 16; ++round) {
        const SentenceList list = RandomList(generate, generate.Below(200));
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(list.size()) + " sentences");
        const auto expected = FindSimilarGroupsByPairs(list, nullptr);
        for (unsigned threads : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            HeadRecord record;
            ExpectSameGroups(FindSimilarGroupsFast(list, Recorder(record), ComparisonOptions{threads}), expected);
            std::vector<std::size_t> everyHead(list.size());
            for (std::size_t i = 0; i < everyHead.size(); ++i) everyHead[i] = i;
            EXPECT_EQ(record.heads, everyHead);
            EXPECT_TRUE(record.onCallingThread);
        }
        ComparisonOptions withoutBounds;
        withoutBounds.countBounds = false;
        ExpectSameGroups(FindSimilarGroupsFast(list, nullptr, withoutBounds), expected);
    }
}

TEST(ComparisonEngine, ListsWithNothingToCompare) {
    // No sentence can be compared: the engine has no candidates at all, yet every head is reported.
    const SentenceList lists[] = {{}, {u""}, {u"", u""}, {std::u16string(MaxComparedLength, u'a')},
                                  {u"", std::u16string(MaxComparedLength, u'a'), u""}};
    for (const auto& list : lists) {
        SCOPED_TRACE(std::to_string(list.size()) + " sentences");
        for (unsigned threads : {1u, 2u}) {
            HeadRecord record;
            ExpectSameGroups(FindSimilarGroupsFast(list, Recorder(record), ComparisonOptions{threads}),
                             FindSimilarGroupsByPairs(list, nullptr));
            EXPECT_EQ(record.heads.size(), list.size());
        }
    }
}

TEST(ComparisonEngine, GroupsMatchThePairLoopAtEveryVectorWidth) {
    // Hundreds of candidates of one length, so that the count scan runs over several chunks and
    // ends in partial steps, for blocks of heads of many lengths; near-copies among them; and long
    // runs of one character, whose counts saturate a bin. "a" x 200 and "a" x 280 + "b" are
    // similar (LCS 200 of a needed 196), which holds only if the saturated count still bounds
    // rightly; "c" x 300 + "a" x 10 heads a group while its own counts do not fit the summaries.
    Generator generate(404);
    SentenceList list;
    const std::u16string base = generate.Text(40, u'a', 12);
    for (int i = 0; i < 900; ++i) {
        const std::size_t kind = generate.Below(6);
        if (kind == 0) {
            list.push_back(generate.Edit(base, generate.Below(10), u'a', 12));
        } else if (kind == 1) {
            list.push_back(generate.Text(38 + generate.Below(5), u'a', 3));
        } else {
            list.push_back(generate.Text(40, u'a', 12));
        }
        if (i == 300) list.push_back(std::u16string(200, u'a'));
        if (i == 600) list.push_back(std::u16string(280, u'a') + u"b");
        if (i == 700) list.push_back(std::u16string(300, u'c') + std::u16string(10, u'a'));
        if (i == 800) list.push_back(std::u16string(290, u'c') + std::u16string(12, u'a'));
    }
    const auto expected = FindSimilarGroupsByPairs(list, nullptr);
    const auto longRuns = std::find_if(expected.begin(), expected.end(), [](const SentenceGroup& g) { return g.head == 301; });
    ASSERT_NE(longRuns, expected.end());
    EXPECT_EQ(longRuns->members, (std::vector<std::uint32_t>{602}));
    const auto unfitting = std::find_if(expected.begin(), expected.end(), [](const SentenceGroup& g) { return g.head == 703; });
    ASSERT_NE(unfitting, expected.end());
    EXPECT_EQ(unfitting->members, (std::vector<std::uint32_t>{804}));
    for (unsigned vectorBits : {512u, 256u, 128u}) {
        for (unsigned threads : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(vectorBits) + " bits, " + std::to_string(threads) + " threads");
            ComparisonOptions options{threads};
            options.vectorBits = vectorBits;
            ExpectSameGroups(FindSimilarGroupsFast(list, nullptr, options), expected);
        }
    }
}

TEST(ComparisonEngine, GroupsMatchThePairLoopOnManyCopies) {
    // Large families of near-copies: heads computed ahead by other threads are taken meanwhile.
    Generator generate(5);
    SentenceList list;
    const std::u16string base = generate.Text(60, u'a', 6);
    for (int i = 0; i < 500; ++i) {
        list.push_back(i % 3 == 0 ? generate.Text(40 + generate.Below(40), u'a', 6) : generate.Edit(base, generate.Below(12), u'a', 6));
    }
    const auto expected = FindSimilarGroupsByPairs(list, nullptr);
    ExpectSameGroups(FindSimilarGroupsFast(list, nullptr, ComparisonOptions{2}), expected);
    ExpectSameGroups(FindSimilarGroups(list, nullptr), expected);
}

TEST(ComparisonEngine, ExceptionFromOnHeadStopsTheWorkers) {
    Generator generate(9);
    const SentenceList list = RandomList(generate, 600);
    auto throwing = [](std::size_t head) {
        if (head == 100) throw std::runtime_error("stop");
    };
    EXPECT_THROW(FindSimilarGroupsFast(list, throwing, ComparisonOptions{2}), std::runtime_error);
}

TEST(ComparisonEngine, RunStartedFromOnHeadIsIndependent) {
    // The dialog's event pump may start a second run from inside the first one.
    Generator generate(11);
    const SentenceList outer = RandomList(generate, 300);
    const SentenceList inner = RandomList(generate, 200);
    const auto expectedOuter = FindSimilarGroupsByPairs(outer, nullptr);
    const auto expectedInner = FindSimilarGroupsByPairs(inner, nullptr);
    int nestedRuns = 0;
    auto onHead = [&](std::size_t head) {
        if (head % 64 != 8) return;
        ++nestedRuns;
        ExpectSameGroups(FindSimilarGroupsFast(inner, nullptr, ComparisonOptions{2}), expectedInner);
    };
    ExpectSameGroups(FindSimilarGroupsFast(outer, onHead, ComparisonOptions{2}), expectedOuter);
    EXPECT_EQ(nestedRuns, 5);
}

// Thresholds other than 0.8: the integer decision equals the double comparison of the plain loop
// for every (L, m + n), and the engine's groups equal the plain loop's.
const ThresholdFraction OtherThresholds[] = {{1, 2}, {4, 5}, {19, 20}, {1, 1}};

TEST(ComparisonEngine, IntegerDecisionFollowsTheThreshold) {
    for (const auto& threshold : OtherThresholds) {
        SCOPED_TRACE(FormatThreshold(threshold));
        const PairRule rule{threshold};
        std::size_t disagreements = 0;
        for (std::size_t total = 1; total <= 2100; ++total) {
            for (std::size_t lcs = 0; 2 * lcs <= total; ++lcs) {
                const double measured =
                    total > MaxComparedLength ? 0.0 : static_cast<double>(2 * lcs) / static_cast<double>(total);
                if ((measured >= threshold.AsDouble()) != IsSimilarByLcs(lcs, total, rule)) ++disagreements;
            }
            const std::size_t need = SimilarLcsNeeded(total, threshold);
            if (total <= MaxComparedLength && 2 * need <= total) {
                EXPECT_TRUE(IsSimilarByLcs(need, total, rule)) << total;
                EXPECT_FALSE(need > 0 && IsSimilarByLcs(need - 1, total, rule)) << total;
            }
        }
        EXPECT_EQ(disagreements, 0u);
    }
}

TEST(ComparisonEngine, GroupsMatchThePairLoopAtOtherThresholds) {
    Generator generate(1217);
    for (const auto& threshold : OtherThresholds) {
        SCOPED_TRACE(FormatThreshold(threshold));
        const PairRule rule{threshold};
        for (int round = 0; round < 6; ++round) {
            const SentenceList list = RandomList(generate, 40 + generate.Below(160));
            const auto expected = FindSimilarGroupsByPairs(list, nullptr, rule);
            for (unsigned threads : {1u, 2u}) {
                ComparisonOptions options{threads};
                options.rule = rule;
                ExpectSameGroups(FindSimilarGroupsFast(list, nullptr, options), expected);
            }
        }
    }
}

// Identical copies are decided with their first occurrence: wherever that goes (a head of its own,
// or taken by an earlier near-duplicate), the copies go too, in index order among the other
// members; copies too long to be compared with each other stay apart.
TEST(ComparisonEngine, IdenticalCopiesFollowTheirFirstOccurrence) {
    Generator generate(31);
    const std::u16string base = generate.Text(50, u'a', 8);
    const std::u16string near = generate.Edit(base, 3, u'a', 8);
    const std::u16string other = generate.Text(50, u'k', 8);
    const std::u16string edge = generate.Text(998, u'a', 20);     // two copies make 1,996 units
    const std::u16string beyond = generate.Text(999, u'a', 20);   // two copies make 1,998 units
    const std::vector<SentenceList> lists = {
        {base, other, base, near, base, other},               // copies of a head and of a lone one
        {near, base, other, base, u"", base},                 // first occurrence taken by an earlier head
        {other, near, other, base, near, near, other},        // copies interleaved with members
        {edge, beyond, edge, beyond, edge.substr(0, 990)},    // at the length limit
        {u"x", u"x", u"y", u"x", u"", u"", u"y"},             // one unit, and empty entries
    };
    for (std::size_t l = 0; l < lists.size(); ++l) {
        SCOPED_TRACE("list " + std::to_string(l));
        std::vector<std::size_t> called;
        for (unsigned threads : {1u, 2u}) {
            called.clear();
            const auto groups = FindSimilarGroupsFast(lists[l], [&](std::size_t head) { called.push_back(head); },
                                                      ComparisonOptions{threads});
            ExpectSameGroups(groups, FindSimilarGroupsByPairs(lists[l], nullptr));
            ASSERT_EQ(called.size(), lists[l].size());
            for (std::size_t i = 0; i < called.size(); ++i) EXPECT_EQ(called[i], i);
        }
        for (const auto& threshold : OtherThresholds) {
            ComparisonOptions options;
            options.rule = PairRule{threshold};
            ExpectSameGroups(FindSimilarGroupsFast(lists[l], nullptr, options), FindSimilarGroupsByPairs(lists[l], nullptr, options.rule));
        }
    }
}

TEST(ComparisonEngine, LongPairsAreComparedOnlyWhenAsked) {
    // 1,300 + 1,300 units are past the usual limit: identical long sentences group only when the
    // run compares long pairs; then the engine and the plain loop still agree.
    Generator generate(3);
    const std::u16string longText = generate.Text(1300, u'a', 20);
    SentenceList list{longText, u"short one", longText, generate.Edit(longText, 40, u'a', 20), u"short two",
                      generate.Text(2500, u'a', 20)};
    const PairRule usual{};
    const PairRule compareLong{ThresholdFraction{}, std::size_t{1} << 40};
    EXPECT_TRUE(FindSimilarGroupsFast(list, nullptr).front().members.empty());
    const auto expected = FindSimilarGroupsByPairs(list, nullptr, compareLong);
    ASSERT_EQ(expected.front().members, (std::vector<std::uint32_t>{2, 3}));
    ComparisonOptions options;
    options.rule = compareLong;
    ExpectSameGroups(FindSimilarGroupsFast(list, nullptr, options), expected);
    ExpectSameGroups(FindSimilarGroupsFast(list, nullptr, ComparisonOptions{1}), FindSimilarGroupsByPairs(list, nullptr, usual));

    // A head of 140,000 units over 3,000 characters would need 50 MB of masks: it takes the O(NP)
    // measure instead, with the same decisions.
    const std::u16string huge = generate.Text(140000, u'\u4E00', 3000);
    const SentenceList hugeList{huge, generate.Edit(huge, 30, u'\u4E00', 3000), u"short one", generate.Edit(huge, 9000, u'\u4E00', 3000)};
    const auto expectedHuge = FindSimilarGroupsByPairs(hugeList, nullptr, compareLong);
    ASSERT_EQ(expectedHuge.front().members, (std::vector<std::uint32_t>{1, 3}));
    ExpectSameGroups(FindSimilarGroupsFast(hugeList, nullptr, options), expectedHuge);
}

TEST(ComparisonEngine, BestEarlierBandsMatchThePairLoop) {
    Generator generate(2027);
    for (int round = 0; round < 8; ++round) {
        const SentenceList list = RandomList(generate, 30 + generate.Below(170));
        SCOPED_TRACE("round " + std::to_string(round));
        const auto expected = FindBestEarlierBandsByPairs(list, MaxComparedLength);
        for (unsigned threads : {1u, 2u}) {
            EXPECT_EQ(FindBestEarlierBands(list, ComparisonOptions{threads}), expected);
        }
        ComparisonOptions withoutBounds;
        withoutBounds.countBounds = false;
        EXPECT_EQ(FindBestEarlierBands(list, withoutBounds), expected);
        for (unsigned vectorBits : {256u, 128u}) {
            ComparisonOptions narrowVectors;
            narrowVectors.vectorBits = vectorBits;
            EXPECT_EQ(FindBestEarlierBands(list, narrowVectors), expected) << vectorBits << " bits";
        }
        // Members of the groups start from the band that holds the threshold.
        for (const auto& threshold : OtherThresholds) {
            ComparisonOptions options{2};
            options.rule = PairRule{threshold};
            const auto groups = FindSimilarGroupsByPairs(list, nullptr, options.rule);
            EXPECT_EQ(FindBestEarlierBands(list, options, &groups), expected) << FormatThreshold(threshold);
        }
    }
}

TEST(ComparisonEngine, IdenticalEarlierSentencesAreExactWithinTheLengthLimit) {
    // Exact copies are found without a search; a copy whose pair is past the length limit is not
    // compared at all, unless the run compares long pairs.
    Generator generate(91);
    const std::u16string longText = generate.Text(1000, u'a', 20);
    const SentenceList list{u"abc", u"abc", u"", u"", u"abd", longText, longText, u"x", u"x", u"abc", u"xyz"};
    using enum SimilarityBand;
    const struct {
        std::size_t maxTotal;
        std::vector<SimilarityBand> expected;
    } cases[] = {
        {MaxComparedLength, {Below50, Exact, Below50, Below50, From50, Below50, Below50, Below50, Exact, Exact, From50}},
        {std::size_t{1} << 40, {Below50, Exact, Below50, Below50, From50, Below50, Exact, Below50, Exact, Exact, From50}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(FindBestEarlierBandsByPairs(list, c.maxTotal), c.expected) << c.maxTotal;
        for (unsigned threads : {1u, 2u}) {
            ComparisonOptions options{threads};
            options.rule.maxTotal = c.maxTotal;
            EXPECT_EQ(FindBestEarlierBands(list, options), c.expected) << c.maxTotal;
        }
    }
}

}  // namespace
}  // namespace kelvora
