#include "translate/WebEncoding.h"

#include <gtest/gtest.h>

#include "base/Utf.h"
#include "platform/icu/IcuEncodingService.h"

namespace kelvora {
namespace {

ByteBlock Bytes(std::string_view text) { return ByteBlock(text.begin(), text.end()); }

// Each conversion with its input and expected output; the order of the replacement steps shows
// in the rows marked below.
struct ConversionCase {
    const char* name;
    std::u16string (*convert)(std::u16string_view);
    std::u16string input;
    std::u16string expected;
};

std::u16string EscapeOneChar(std::u16string_view text) { return EscapeHtmlChar(text.at(0)); }

const ConversionCase ConversionCases[] = {
    {"UrlEncodeUtf8", UrlEncodeUtf8, u"a b&c", u"a+b%26c"},
    {"UrlEncodeUtf8", UrlEncodeUtf8, u"日", u"%E6%97%A5"},
    {"UrlEncodeUtf8", UrlEncodeUtf8, u"", u""},
    {"UrlEncodeUtf8", UrlEncodeUtf8, u"'.-*()_09AZaz", u"'.-*()_09AZaz"},
    {"UrlEncodeUtf8", UrlEncodeUtf8, u"~!\r\n", u"%7E%21%0D%0A"},
    {"UrlEncodeUtf8", UrlEncodeUtf8, u"+%/?=", u"%2B%25%2F%3F%3D"},
    {"UrlEncodeUtf8", UrlEncodeUtf8, u"\U0001F600", u"%F0%9F%98%80"},  // a surrogate pair is one character
    {"UrlEncodeUtf8", UrlEncodeUtf8, std::u16string(u"ab\0cd", 5), u"ab"},  // the text ends at a zero unit

    {"DecodeHtmlEntities", DecodeHtmlEntities, u"&#39;&#039;&lt;&gt;&amp;&apos;&quot;", u"''<>&'\""},
    {"DecodeHtmlEntities", DecodeHtmlEntities, u"&amp;lt;", u"&lt;"},  // "&lt;" was replaced before "&amp;" made it
    {"DecodeHtmlEntities", DecodeHtmlEntities, u"&amp;quot;", u"\""},  // "&quot;" is replaced after "&amp;"
    {"DecodeHtmlEntities", DecodeHtmlEntities, u"&amp;amp;", u"&amp;"},  // one step never rescans its output
    {"DecodeHtmlEntities", DecodeHtmlEntities, u"&nbsp;&#x27;&#34;", u"&nbsp;&#x27;&#34;"},

    {"EscapeHtml", EscapeHtml, u"a < b", u"a&nbsp;&lt;&nbsp;b"},
    {"EscapeHtml", EscapeHtml, u"\"R&D\" 'x'", u"&quot;R&amp;D&quot;&nbsp;'x'"},
    {"EscapeHtml", EscapeHtml, u"&nbsp;", u"&amp;nbsp;"},

    {"EscapeHtmlWithBreaks", EscapeHtmlWithBreaks, u"x<y\r\nz", u"x&lt;y<br>z"},  // the inserted <br> is not escaped
    {"EscapeHtmlWithBreaks", EscapeHtmlWithBreaks, u"\r\r\n", u"<br><br>"},
    {"EscapeHtmlWithBreaks", EscapeHtmlWithBreaks, u"\n\r", u"<br><br>"},
    {"EscapeHtmlWithBreaks", EscapeHtmlWithBreaks, u"a \"b\" 'c'&", u"a &quot;b&quot; 'c'&amp;"},

    {"EscapeHtmlChar", EscapeOneChar, u"\n", u"<br>\n"},
    {"EscapeHtmlChar", EscapeOneChar, u"\r", u"\r"},
    {"EscapeHtmlChar", EscapeOneChar, u"\"", u"&quot;"},
    {"EscapeHtmlChar", EscapeOneChar, u"&", u"&amp;"},
    {"EscapeHtmlChar", EscapeOneChar, u"<", u"&lt;"},
    {"EscapeHtmlChar", EscapeOneChar, u">", u"&gt;"},
    {"EscapeHtmlChar", EscapeOneChar, u"'", u"'"},
    {"EscapeHtmlChar", EscapeOneChar, u" ", u" "},
};

TEST(WebEncoding, ConversionTable) {
    for (const auto& c : ConversionCases) {
        SCOPED_TRACE(std::string(c.name) + " of " + Utf16ToUtf8(c.input));
        EXPECT_EQ(c.convert(c.input), c.expected);
    }
}

TEST(WebEncoding, Utf8BytesEndAtTheFirstZero) {
    EXPECT_EQ(Utf8BytesToWide(Bytes("\xE6\x97\xA5 x")), u"日 x");
    EXPECT_EQ(Utf8BytesToWide(Bytes(std::string_view("ab\0cd", 5))), u"ab");
    EXPECT_EQ(Utf8BytesToWide(Bytes("")), u"");
    EXPECT_EQ(Utf8BytesToWide(Bytes("a\xFF" "b")), u"a\uFFFD" u"b");  // an invalid byte is replaced, not an error
}

class AnsiBytes : public ::testing::Test {
protected:
    void SetUp() override { InstallEncodingService(&service_); }
    void TearDown() override { InstallEncodingService(nullptr); }
    IcuEncodingService service_;
};

TEST_F(AnsiBytes, ReadInTheGivenCodePage) {
    // "日本語" and a half-width katakana in Shift_JIS (932).
    EXPECT_EQ(AnsiBytesToWide(Bytes("\x93\xFA\x96\x7B\x8C\xEA\xB1"), 932), u"日本語ｱ");
    EXPECT_EQ(AnsiBytesToWide(Bytes("caf\xE9"), 1252), u"café");
    EXPECT_EQ(AnsiBytesToWide(Bytes(std::string_view("a\0\x93\xFA", 4)), 932), u"a");
    EXPECT_EQ(AnsiBytesToWide(Bytes(""), 932), u"");
}

TEST_F(AnsiBytes, NothingWithoutAConverter) {
    EXPECT_EQ(AnsiBytesToWide(Bytes("abc"), 10001), u"");  // a code page ICU has no converter for
    InstallEncodingService(nullptr);
    EXPECT_EQ(AnsiBytesToWide(Bytes("abc"), 932), u"");
}

}  // namespace
}  // namespace kelvora
