/*
 * Runs JoinParagraphLines over a table of texts and compares the whole result, so lost, added or
 * misplaced white space fails a case. Blank lines part the paragraphs, and the language decides
 * what takes the place of a line break inside one.
 */
#include "analysis/ParagraphJoin.h"

#include <gtest/gtest.h>

namespace kelvora {
namespace {

TEST(JoinParagraphLines, JoinsTheLinesOfEachParagraph) {
    struct Case {
        const char* what;
        ParagraphLanguage language;
        std::u16string text;
        std::u16string expected;
    };
    const auto en = ParagraphLanguage::English;
    const auto ja = ParagraphLanguage::Japanese;
    // Each paragraph in a result ends with exactly one LF, whatever line ends came in. In the
    // Japanese "GNU\nGeneral" the break becomes a space, while the one between と and いう vanishes.
    const Case cases[] = {
        {"wrapped English", en, u"If\nThe act of copying\n  is allowed.\n", u"If The act of copying is allowed.\n"},
        {"blank and space-only lines separate", en, u"one\ntwo\n\n   \nthree\r\nfour\r\n", u"one two\nthree four\n"},
        {"lone CR", en, u"a\rb\r\rc", u"a b\nc\n"},
        {"Japanese joins without a space", ja, u"この文は途中で\n折り返されています。\n", u"この文は途中で折り返されています。\n"},
        {"Latin words in Japanese keep a space", ja, u"the GNU\nGeneral License と\nいう\n", u"the GNU General License という\n"},
        {"ideographic space is white space", ja, u"\u3000段落の始め\n続き\n\u3000\n次\n", u"段落の始め続き\n次\n"},
        {"nothing but blank lines", en, u"\n \n\t\n", u""},
        {"empty", en, u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JoinParagraphLines(c.text, c.language), c.expected);
    }
}

}  // namespace
}  // namespace kelvora
