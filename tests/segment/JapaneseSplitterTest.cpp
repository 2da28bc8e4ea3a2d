#include "segment/JapaneseSplitter.h"

#include <random>
#include <utility>
#include <string>

#include <gtest/gtest.h>

#include "base/Regex.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

struct SplitCase {
    const char16_t* input;
    const char16_t* expected;
};

void ExpectSplits(const SplitCase& c) {
    SCOPED_TRACE(Utf16ToUtf8(c.input));
    std::u16string text = c.input;
    SplitJapaneseSentences(text);
    EXPECT_EQ(text, c.expected);
}

TEST(JapaneseSplitter, SplitsTheDocumentedExamples) {
    const SplitCase cases[] = {
        {u"今日は晴れ。明日は雨！本当？", u"今日は晴れ。\n明日は雨！\n本当？\n"},
        {u"えっ！？そう。。", u"えっ！？\nそう。。\n"},
        {u"本文です。（注）補足", u"本文です。\n\n（注）\n補足"},
        {u"\n　次の段落。", u"\n　\n次の段落。\n"},
        {u"彼は「はい」と言った。", u"彼は\n「\nはい\n」\nと言った。\n"},
        {u"本文（注）です", u"本文（注）です"},
    };
    for (const auto& c : cases) ExpectSplits(c);
}

TEST(JapaneseSplitter, SentenceMarks) {
    const SplitCase cases[] = {
        {u"", u""},
        {u"句点のない文", u"句点のない文"},
        {u"Plain ASCII. Nothing to do!", u"Plain ASCII. Nothing to do!"},
        // A run of marks gets one line feed after the whole run.
        {u"本当！？！", u"本当！？！\n"},
        {u"。。。", u"。。。\n"},
        // ASCII ! and ? and the full-width full stop are not sentence marks here.
        {u"a!b?c．d", u"a!b?c．d"},
    };
    for (const auto& c : cases) ExpectSplits(c);
}

TEST(JapaneseSplitter, BracketedAsideAtLineStart) {
    const SplitCase cases[] = {
        // The very start of the text is a line start.
        {u"（注）本文", u"\n（注）\n本文"},
        // The space after the aside is then at a line start for the indentation rule.
        {u"(note) text", u"\n(note)\n \ntext"},
        {u"＜例＞本文", u"\n＜例＞\n本文"},
        {u"〔参考〕本文", u"\n〔参考〕\n本文"},
        // No closing bracket anywhere after it: nothing happens.
        {u"本文\n（閉じない注", u"本文\n（閉じない注"},
        // At least one character lies between: "()" does not close at its own partner.
        {u"()x)y", u"\n()x)\ny"},
        // The four closing brackets close any opening one; the first that follows wins.
        {u"(混在〕後）", u"\n(混在〕\n後）"},
        {u"〔混在)後〕", u"\n〔混在)\n後〕"},
        // A stretch may run over line ends; only its two ends get line feeds.
        {u"（長い注\n続き\n終わり）本文", u"\n（長い注\n続き\n終わり）\n本文"},
        // The second aside does not follow a line end in the text this rule reads.
        {u"（注）（補）", u"\n（注）\n（補）"},
        // After a sentence end of the first rule, a bracket is at a line start.
        {u"終わり！(注)", u"終わり！\n\n(注)\n"},
    };
    for (const auto& c : cases) ExpectSplits(c);
}

TEST(JapaneseSplitter, LineStartsFollowTheRegexConventions) {
    const SplitCase cases[] = {
        {u"前\r\n（注）後", u"前\r\n\n（注）\n後"},
        {u"前\r（注）後", u"前\r\n（注）\n後"},
        {u"前\n（注）後", u"前\n\n（注）\n後"},
        {u"前\u2028（注）後", u"前\u2028\n（注）\n後"},
        {u"前\u2029（注）後", u"前\u2029\n（注）\n後"},
        {u"前\u0085（注）後", u"前\u0085\n（注）\n後"},
        {u"前\f（注）後", u"前\f\n（注）\n後"},
        // A tab or a vertical tab is not a line end.
        {u"前\t（注）後", u"前\t（注）後"},
        {u"前\r\n　字下げ", u"前\r\n　\n字下げ"},
        {u"前\r　字下げ", u"前\r　\n字下げ"},
        {u"前\u2028　字下げ", u"前\u2028　\n字下げ"},
    };
    for (const auto& c : cases) ExpectSplits(c);
}

TEST(JapaneseSplitter, IndentationAtLineStart) {
    const SplitCase cases[] = {
        {u"　　字下げ", u"　　\n字下げ"},
        // ASCII spaces count like ideographic ones, mixed in one run.
        {u"  indent", u"  \nindent"},
        {u"文\n 　 混在", u"文\n 　 \n混在"},
        // Tabs are not indentation.
        {u"\tタブ", u"\tタブ"},
        // Spaces inside a line are left alone.
        {u"途中　の空白", u"途中　の空白"},
        // A sentence end of the first rule makes the indentation after it a line start.
        {u"終わり。　次", u"終わり。\n　\n次"},
    };
    for (const auto& c : cases) ExpectSplits(c);
}

TEST(JapaneseSplitter, CornerBrackets) {
    const SplitCase cases[] = {
        {u"「」", u"\n「\n\n」\n"},
        // Corner brackets are separated inside a bracketed aside too, since their rule runs last.
        {u"（「注」）後", u"\n（\n「\n注\n」\n）\n後"},
        // The white corner brackets are not in the rule.
        {u"『題』", u"『題』"},
    };
    for (const auto& c : cases) ExpectSplits(c);
}

TEST(JapaneseSplitter, KeepsALoneSurrogate) {
    std::u16string text = u"前";
    text.push_back(char16_t{0xD800});
    text += u"。（注";
    text.push_back(char16_t{0xDC00});
    text += u"）";
    std::u16string expected = u"前";
    expected.push_back(char16_t{0xD800});
    expected += u"。\n\n（注";
    expected.push_back(char16_t{0xDC00});
    expected += u"）\n";
    ASSERT_NO_THROW(SplitJapaneseSentences(text));
    EXPECT_EQ(text, expected);
}

// The four rules applied plainly, each over the whole text.
std::u16string SplitPlainly(std::u16string text) {
    const std::pair<const char16_t*, const char16_t*> rules[] = {
        {u"([。！？]+)", u"\\1\n"},
        {u"^([\\(（＜〔].+?[\\)）＞〕])", u"\n\\1\n"},
        {u"^([　 ]+)", u"\\1\n"},
        {u"([「」])", u"\n\\1\n"},
    };
    for (const auto& [pattern, format] : rules) text = RegexReplaceAll(text, CompileRegex(pattern), format);
    return text;
}

TEST(JapaneseSplitter, OnlyInsertsLineFeedsAndAgreesWithThePlainRules) {
    // Random texts over the characters the rules look at. Removing every line feed from the result
    // must give back the input without its line feeds; and the splitter, whose rules are written out
    // by hand, must agree with the same rules run as regex replacements.
    const char16_t alphabet[] = u"。！？（）(〔〕＜＞)「」　 \r\n\f\u0085\u2028\u2029あ字aZ1\t";
    const std::size_t alphabetSize = std::size(alphabet) - 1;
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> pick(0, alphabetSize - 1);
    std::uniform_int_distribution<int> length(0, 60);
    const auto withoutLineFeeds = [](std::u16string s) {
        std::erase(s, u'\n');
        return s;
    };
    for (int round = 0; round < 10000; ++round) {
        std::u16string input;
        for (int i = length(random); i > 0; --i) input.push_back(alphabet[pick(random)]);
        std::u16string text = input;
        SplitJapaneseSentences(text);
        SCOPED_TRACE(Utf16ToUtf8(input));
        ASSERT_EQ(withoutLineFeeds(text), withoutLineFeeds(input));
        ASSERT_EQ(text, SplitPlainly(input));
    }
}

TEST(JapaneseSplitter, LargeTextThatEveryRuleLengthens) {
    // Megabytes of pieces in which every rule inserts line feeds (the text grows by four fifths in
    // all), so that the rules' buffers outgrow the room first reserved for them. Each piece starts
    // a line, so the whole splits as its pieces do.
    const std::u16string piece = u"（注）　「文」です。";
    std::u16string text;
    std::u16string expected = piece;
    SplitJapaneseSentences(expected);
    ASSERT_EQ(expected, u"\n（注）\n　\n\n「\n文\n」\nです。\n");
    const std::u16string one = expected;
    for (int i = 0; i < 600'000; ++i) text += piece;
    expected.clear();
    for (int i = 0; i < 600'000; ++i) expected += one;
    SplitJapaneseSentences(text);
    EXPECT_TRUE(text == expected);
}

TEST(JapaneseSplitter, ManyUnclosedBracketsAtLineStarts) {
    // Former bug: every unclosed bracket at a line start sent the engine to the end of the text, and
    // eight thousand such lines made it give up with an error.
    std::u16string input;
    for (int i = 0; i < 20000; ++i) input += u"(閉じない注\n";
    std::u16string text = input;
    ASSERT_NO_THROW(SplitJapaneseSentences(text));
    EXPECT_EQ(text, input);
    // One closing bracket at the end: the first bracket's stretch runs to it.
    text = input + u")";
    ASSERT_NO_THROW(SplitJapaneseSentences(text));
    EXPECT_EQ(text, u"\n" + input + u")\n");
}

}  // namespace
}  // namespace kelvora
