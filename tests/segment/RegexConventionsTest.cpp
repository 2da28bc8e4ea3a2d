// The splitters' rules depend on these matching conventions of the project's regular expressions.
#include <string>

#include <gtest/gtest.h>

#include "base/Regex.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

struct ReplaceCase {
    const char16_t* text;
    const char16_t* expected;
};

TEST(RegexConventions, LineStartFollowsLineEndsButNotInsideCrLf) {
    // "^" marks every position it matches at with "#" ("^" alone is an empty match, so match a
    // following character as well).
    const Regex lineStart = CompileRegex(u"^(.)");
    const ReplaceCase cases[] = {
        {u"ab", u"#ab"},
        {u"a\nb", u"#a\n#b"},
        {u"a\rb", u"#a\r#b"},
        // Between CR and LF is no line start: the LF is not marked, the character after it is.
        {u"a\r\nb", u"#a\r\n#b"},
        {u"a\r\rb", u"#a\r#\r#b"},
        {u"a\fb", u"#a\f#b"},
        {u"a\u0085b", u"#a\u0085#b"},
        {u"a\u2028b", u"#a\u2028#b"},
        {u"a\u2029b", u"#a\u2029#b"},
        {u"a\tb\vc", u"#a\tb\vc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        EXPECT_EQ(RegexReplaceAll(c.text, lineStart, u"#\\1"), c.expected);
    }
}

TEST(RegexConventions, DotMatchesEveryCodeUnit) {
    const Regex dot = CompileRegex(u"a.b");
    for (const char16_t unit : {u'\n', u'\r', u'\f', char16_t{0x2028}, char16_t{0}, char16_t{0xD800}, char16_t{0xDFFF}}) {
        SCOPED_TRACE(static_cast<unsigned>(unit));
        std::u16string text = u"a?b";
        text[1] = unit;
        EXPECT_EQ(RegexReplaceAll(text, dot, u"#"), u"#");
    }
    // One "." is one code unit: a surrogate pair takes two.
    const std::u16string pair = u"a\U0001F600b";
    EXPECT_EQ(RegexReplaceAll(pair, dot, u"#"), pair);
    EXPECT_EQ(RegexReplaceAll(pair, CompileRegex(u"a..b"), u"#"), u"#");
}

TEST(RegexConventions, FormatEscapesAndGroups) {
    const Regex group = CompileRegex(u"(x+)");
    // "\n" in a format and a line feed in it are read alike; "\1" and "$1" name the first group.
    EXPECT_EQ(RegexReplaceAll(u"axxbx", group, u"\\1\\n"), u"axx\nbx\n");
    EXPECT_EQ(RegexReplaceAll(u"axxbx", group, u"$1\n"), u"axx\nbx\n");
    // Matches do not overlap, and the search goes on right after each one.
    EXPECT_EQ(RegexReplaceAll(u"\n1\n2\n3\n", CompileRegex(u"(\\n[0-9]\\n)"), u"[\\1]"), u"[\n1\n]2[\n3\n]");
}

TEST(RegexConventions, RangesCompareCodeUnits) {
    // [0-9] is ASCII only: a full-width digit is outside it, whatever the locale says.
    const Regex digits = CompileRegex(u"[0-9]+");
    EXPECT_EQ(RegexReplaceAll(u"12３4", digits, u"#"), u"#３#");
}

}  // namespace
}  // namespace kelvora
