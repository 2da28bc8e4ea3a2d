#include "analysis/SimilarityReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/ComparisonEngine.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

using Parts = std::vector<DifferencePart>;
constexpr auto Same = DifferenceKind::Same;
constexpr auto Deleted = DifferenceKind::Deleted;
constexpr auto Inserted = DifferenceKind::Inserted;

TEST(MarkDifferences, KeepsGraphemeClustersWhole) {
    struct Case {
        const char* what;
        std::u16string head;
        std::u16string member;
        Parts expected;
    };
    const Case cases[] = {
        {"one word changed", u"the cat sat", u"the dog sat", {{Same, u"the "}, {Deleted, u"cat"}, {Inserted, u"dog"}, {Same, u" sat"}}},
        {"insertion only", u"図書館です", u"新しい図書館です", {{Inserted, u"新しい"}, {Same, u"図書館です"}}},
        {"equal", u"同じ文", u"同じ文", {{Same, u"同じ文"}}},
        // U+1F600 and U+1F601 share their high surrogate: the pair is replaced whole.
        {"surrogate pairs", u"a\U0001F600b", u"a\U0001F601b", {{Same, u"a"}, {Deleted, u"\U0001F600"}, {Inserted, u"\U0001F601"}, {Same, u"b"}}},
        {"supplementary ideograph", u"𠮷野家の店", u"𠮷田家の店", {{Same, u"𠮷"}, {Deleted, u"野"}, {Inserted, u"田"}, {Same, u"家の店"}}},
        // e + combining acute against e + combining grave: the letter goes with its mark.
        {"combining marks", u"cafe\u0301 noir", u"cafe\u0300 noir", {{Same, u"caf"}, {Deleted, u"e\u0301"}, {Inserted, u"e\u0300"}, {Same, u" noir"}}},
        {"mark added", u"cafe noir", u"cafe\u0301 noir", {{Same, u"caf"}, {Deleted, u"e"}, {Inserted, u"e\u0301"}, {Same, u" noir"}}},
        // が as か + combining voiced sound mark.
        {"kana with a combining mark", u"か\u3099きくけこ", u"かきくけこ", {{Deleted, u"か\u3099"}, {Inserted, u"か"}, {Same, u"きくけこ"}}},
        {"everything differs", u"abc", u"xyz", {{Deleted, u"abc"}, {Inserted, u"xyz"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parts = MarkDifferences(c.head, c.member);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(*parts, c.expected);
        // Both sentences are rebuilt from the parts.
        std::u16string head, member;
        for (const auto& part : *parts) {
            if (part.kind != Inserted) head += part.text;
            if (part.kind != Deleted) member += part.text;
        }
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(member, c.member);
    }
}

TEST(SimilarityBands, CountsEachSentenceAgainstItsBestEarlierSentence) {
    // 20-unit sentences: one changed unit gives 38/40 = 95 %, two give 90 %, four 80 %, ten 50 %.
    const std::u16string base = u"abcdefghijklmnopqrst";
    const SentenceList sentences = {
        base,                       // first: nothing earlier, below 50 %
        u"abcdefghijklmnopqrsX",    // 95 %
        base,                       // 100 %
        u"abcdefghijklmnopqXYZ",    // 85 % against the first (17 of 20)
        u"abcdefghijklmn######",    // 70 % against the first (14 of 20): 50-74 %
        u"0123456789",              // nothing alike
        u"0123456789",              // 100 %
        u"abcdefghijklmnop$$$$",    // 80 %
    };
    const auto bands = FindBestEarlierBands(sentences);
    EXPECT_EQ(bands, FindBestEarlierBandsByPairs(sentences, MaxComparedLength));
    const auto figures = CountBands(sentences, bands);
    const std::size_t expectedSentences[] = {2, 1, 1, 1, 1, 2};
    const std::size_t expectedCharacters[] = {30, 20, 20, 20, 20, 30};
    for (std::size_t band = 0; band < SimilarityBandCount; ++band) {
        SCOPED_TRACE(band);
        EXPECT_EQ(figures[band].sentences, expectedSentences[band]);
        EXPECT_EQ(figures[band].characters, expectedCharacters[band]);
    }
    // Characters are code points; words are runs of letters and digits.
    const auto counted = CountBands({u"\U0001F600 two words", u"\U0001F600 two words"}, {SimilarityBand::Below50, SimilarityBand::Exact});
    EXPECT_EQ(counted[0].characters, 11u);
    EXPECT_EQ(counted[0].words, 2u);
}

TEST(SimilarityReport, PageIsSelfContainedAndShowsMarkupAsText) {
    const SentenceList sentences = {
        u"<script>alert(1)</script>",
        u"新しい図書館は駅の北口にあります。",
        u"<script>alert(2)</script>",
        u"新しい図書館は駅の南口にあります。",
        u"a & b \"quoted\"",
    };
    const std::vector<SentenceGroup> groups = FindSimilarGroups(sentences, nullptr);
    ReportSources sources;
    sources.title = u"sample <b> & \"x\".txt";
    sources.fileNames = {u"sample.txt"};
    sources.lines = {1, 2, 3, 5, 8};
    ReportInput input{sentences, sources, groups, PairRule{}};
    input.similar = 4;
    input.unique = 1;
    const std::string page = Utf16ToUtf8(BuildSimilarityReport(input));

    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<html lang=\"ja\">"), std::string::npos);
    // Markup in a sentence or a name is text: the only script element is the page's own.
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("sample &lt;b&gt; &amp; &quot;x&quot;.txt"), std::string::npos);
    EXPECT_EQ(page.find("quoted"), std::string::npos);  // a sentence without near-duplicates is in no group
    std::size_t scripts = 0;
    for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
    EXPECT_EQ(scripts, 1u);
    // Nothing is fetched from anywhere.
    for (const char* outside : {"http:", "https:", " src=", "<link", "@import", "url("}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    // Two groups, each member with its line, similarity and marked difference.
    std::size_t sections = 0;
    for (std::size_t at = page.find("<section class=\"group\""); at != std::string::npos;
         at = page.find("<section class=\"group\"", at + 1)) {
        ++sections;
    }
    EXPECT_EQ(sections, 2u);
    EXPECT_NE(page.find("line\u00A03"), std::string::npos);
    EXPECT_NE(page.find("<del>1</del><ins>2</ins>"), std::string::npos);
    EXPECT_NE(page.find("<del>北</del><ins>南</ins>"), std::string::npos);
    EXPECT_NE(page.find("id=\"bands\""), std::string::npos);
    EXPECT_NE(page.find("id=\"filter\""), std::string::npos);
    EXPECT_NE(page.find("id=\"sort\""), std::string::npos);
    EXPECT_NE(page.find("</html>\n"), std::string::npos);
}

}  // namespace
}  // namespace kelvora
