#include "segment/EnglishAbbreviationTable.h"

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/Utf.h"

namespace kelvora {
namespace {

struct LookupCase {
    std::u16string word;
    bool expected;
};

TEST(EnglishAbbreviationTable, MatchesWholeWordsExactly) {
    using namespace std::string_literals;
    const LookupCase cases[] = {
        {u"Mr.", true},
        {u"Fig.", true},
        {u"FIG.", true},
        {u"fig.", true},
        {u"U.S.S.R.", true},
        {u"microbial.", true},  // the longest entries
        {u"neurosci.", true},
        {u"l.", true},  // the shortest
        {u"Figure.", true},  // the last entry
        {u"Mon.", true},  // the first entry
        {u"Non-Con.", true},  // the lookup itself treats the hyphen like any unit
        {u"May.", true},
        // No case folding.
        {u"mr.", false},
        {u"MR.", false},
        {u"FIg.", false},
        {u"", false},
        // No trimming, no part of a word, no part of an entry.
        {u"Mr", false},
        {u"Mr..", false},
        {u"Mr .", false},
        {u" Mr.", false},
        {u"r.", false},
        {u"e.g.Mr.", false},
        {u"U.S.S.", false},
        // The padding of a fixed-size slot is not part of the entry.
        {u"Mr.\0"s, false},
        {u"Mr.\0\0\0\0\0\0\0\0\0\0\0\0\0"s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.word) + " (" + std::to_string(c.word.size()) + " units)");
        EXPECT_EQ(IsEnglishAbbreviation(c.word), c.expected);
    }
}

TEST(EnglishAbbreviationTable, RepeatsExactlyTheTenListedEntries) {
    const std::set<std::u16string_view> repeated = {u"Ga.",      u"Inc.",  u"Ind.",  u"Md.",   u"U.S.A.",
                                                    u"U.S.S.R.", u"Appl.", u"appl.", u"APPL.", u"Sci."};
    for (const std::u16string_view entry : EnglishAbbreviationTable) {
        SCOPED_TRACE(Utf16ToUtf8(entry));
        const auto count = std::count(EnglishAbbreviationTable.begin(), EnglishAbbreviationTable.end(), entry);
        EXPECT_EQ(count, repeated.count(entry) ? 2 : 1);
        EXPECT_TRUE(IsEnglishAbbreviation(entry));
    }
    EXPECT_EQ(EnglishAbbreviationTable.front(), u"Mon.");
    EXPECT_EQ(EnglishAbbreviationTable[21], u"AG.");
    EXPECT_EQ(EnglishAbbreviationTable[143], u"a.m.");
    EXPECT_EQ(EnglishAbbreviationTable.back(), u"Figure.");
}

}  // namespace
}  // namespace kelvora
