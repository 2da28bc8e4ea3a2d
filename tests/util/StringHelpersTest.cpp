#include "util/StringHelpers.h"

#include <gtest/gtest.h>

#include "base/Utf.h"

#include <climits>

namespace kelvora {
namespace {

TEST(ReplaceAll, Table) {
    struct Case {
        std::u16string text, find, replacement, expected;
    };
    const Case cases[] = {
        {u"aba", u"a", u"aa", u"aabaa"},  // a replacement containing find is not expanded again
        {u"aaaa", u"aa", u"b", u"bb"},
        {u"abc", u"", u"x", u"abc"},      // empty find changes nothing (and does not loop)
        {u"abc", u"abc", u"", u""},
        {u"xyz", u"q", u"r", u"xyz"},
        {u"a\r\nb", u"\r\n", u"\n", u"a\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        std::u16string text = c.text;
        ReplaceAll(text, c.find, c.replacement);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(FlattenLineBreaks, EachBreakBecomesOneIdeographicSpace) {
    EXPECT_EQ(FlattenLineBreaks(u"a\r\nb\rc\nd\te"), u"a\u3000b\u3000c\u3000d\u3000e");
    EXPECT_EQ(FlattenLineBreaks(u"\n\r"), u"\u3000\u3000");  // LF CR is two breaks, not a pair
    EXPECT_EQ(FlattenLineBreaks(u"\r\n\r\n"), u"\u3000\u3000");
}

TEST(ContainsLoosely, Table) {
    struct Case {
        std::u16string needle, haystack;
        bool expected;
    };
    const Case cases[] = {
        {u"ab\ncd", u"ab\u3000cd", true},  // a needle line break accepts any character
        {u"ab\r\ncd", u"ab  cd", true},
        {u"aab", u"aaab", false},          // the retry starts behind the rejected character
        {u"ab", u"xab", true},
        {u"", u"x", true},
        {u"", u"", false},
        {u"x", u"", false},
        {u"abc", u"ab", false},            // haystack ends before the needle
        {u"\n", u"q", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.needle) + " in " +
                     Utf16ToUtf8(c.haystack));
        EXPECT_EQ(ContainsLoosely(c.needle, c.haystack), c.expected);
    }
}

TEST(StripQuotes, Table) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\"/data/a b.txt\"", u"/data/a b.txt"},
        {u"\"/data/a.txt", u"\"/data/a.txt"},  // only one end quoted: unchanged
        {u"/data/a.txt\"", u"/data/a.txt\""},
        {u"\"\"", u""},
        {u"\"", u""},                          // a lone quote is both first and last
        {u"", u""},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(Utf16ToUtf8(value));
        EXPECT_EQ(StripQuotes(value), expected);
    }
}

TEST(FormatThousands, Table) {
    const std::pair<std::int32_t, std::u16string> cases[] = {
        {1234567, u"1,234,567"}, {-1234, u"-1,234"}, {999, u"999"},       {1000, u"1,000"},
        {0, u"0"},               {-1, u"-1"},        {INT_MAX, u"2,147,483,647"},
        {INT_MIN, u"-2,147,483,648"},  // the magnitude does not fit a signed 32-bit value
    };
    for (const auto& [number, expected] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(FormatThousands(number), expected);
    }
}

TEST(SplitNonEmptyLines, Table) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {u"a\r\n\r\nb\nc", {u"a", u"b", u"c"}},
        {u"\r\r\n\n", {}},
        {u"one", {u"one"}},
        {u"x\ry\r", {u"x", u"y"}},
        {u"a\fb\u2028c", {u"a\fb\u2028c"}},  // only CR and LF end a line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        std::vector<std::u16string> lines{u"left over"};
        SplitNonEmptyLines(c.text, lines);
        EXPECT_EQ(lines, c.expected);
    }
}

TEST(WideToUtf8, Bytes) {
    EXPECT_EQ(WideToUtf8(u"日本"), "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(WideToUtf8(u""), "");
    EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");  // a surrogate pair is one character
}

}  // namespace
}  // namespace kelvora
