/*
 * Pins SentenceSimilarity from three sides: a table of short pairs, the limit on length, and
 * random strings measured against a plain reference. The expected value is twice the longest
 * common subsequence divided by the sum of both lengths. All results are compared as exact
 * doubles, so the function has to arrive at the same rounding as a single division.
 */
#include "analysis/SentenceSimilarity.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/ReferenceLcs.h"

namespace kelvora {
namespace {

double Similarity(std::u16string_view a, std::u16string_view b) {
    return SentenceSimilarity(a.data(), a.size(), b.data(), b.size());
}

using testing::ReferenceLcs;

struct SimilarityCase {
    std::u16string a;
    std::u16string b;
    double expected;
};

TEST(SentenceSimilarity, ExampleTable) {
    const SimilarityCase cases[] = {
        {u"abcde", u"abcde", 1.0},
        {u"abcd", u"abxd", 0.75},
        {u"abcde", u"abxde", 0.8},  // exactly 4/5 is the threshold itself
        {u"ab", u"cb", 0.5},
        {u"", u"abc", 0.0},
        {u"A", u"Ａ", 0.0},  // full-width and ASCII letters differ
        {u"a", u"A", 0.0},
        {u"xabc", u"abc", 6.0 / 7.0},  // longer first is accepted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " / " + std::string(c.b.begin(), c.b.end()));
        EXPECT_EQ(Similarity(c.a, c.b), c.expected);
    }
    // Four of five units are common, so 2 * 4 / 10 gives 0.8, which has to be the very same double
    // as the constant.
    EXPECT_EQ(Similarity(u"abcde", u"abxde"), SimilarityThreshold);
}

// The limit applies to the sum of the lengths: 998 + 999 = 1997 is still measured, while 998 +
// 1000 = 1998 gives 0 although all units are alike.
TEST(SentenceSimilarity, LengthBoundIsInclusiveAt1997) {
    const std::u16string a(998, u'x');
    EXPECT_EQ(Similarity(a, std::u16string(999, u'x')), 2.0 * 998 / 1997);
    EXPECT_EQ(Similarity(a, std::u16string(1000, u'x')), 0.0);
    EXPECT_EQ(Similarity(std::u16string(1997, u'x'), u""), 0.0);
}

TEST(SentenceSimilarity, AgreesWithDynamicProgrammingOnRandomStrings) {
    std::mt19937 random(20261217);
    for (int round = 0; round < 3000; ++round) {
        auto make = [&](std::size_t maxLength, char16_t alphabet) {
            std::u16string s(random() % (maxLength + 1), u'a');
            for (auto& c : s) c = static_cast<char16_t>(u'a' + random() % alphabet);
            return s;
        };
        // The alphabet has one to six letters in turn; so few letters give many repeats and many
        // equally good alignments.
        const auto alphabet = static_cast<char16_t>(1 + round % 6);
        std::u16string a = make(40, alphabet), b = make(40, alphabet);
        if (a.size() > b.size()) std::swap(a, b);
        // After the swap b is the longer one, so an empty b means both are empty and the expected
        // value would be 0 / 0.
        if (b.empty()) continue;
        const double expected = static_cast<double>(2 * ReferenceLcs(a, b)) / static_cast<double>(a.size() + b.size());
        ASSERT_EQ(Similarity(a, b), expected) << round;
    }
}

}  // namespace
}  // namespace kelvora
