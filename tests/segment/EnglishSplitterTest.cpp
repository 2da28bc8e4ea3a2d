#include "segment/EnglishSplitter.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "segment/EnglishAbbreviationTable.h"
#include "segment/EnglishSplitterSteps.h"
#include "segment/SegmentationSettings.h"
#include "tests/util/UtilTestSupport.h"
#include "base/Utf.h"
#include "base/Regex.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

struct TextCase {
    std::u16string input;
    std::u16string expected;
};

// Line ends made visible, so that a failure shows where a line feed went.
std::string Visible(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        if (unit == u'\n') {
            out += "<LF>";
        } else if (unit == u'\r') {
            out += "<CR>";
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += "<surrogate>";
        } else {
            out += Utf16ToUtf8(std::u16string_view(&unit, 1));
        }
    }
    return out;
}

template <typename Step>
void ExpectStep(Step step, const TextCase& c) {
    SCOPED_TRACE(Visible(c.input));
    const std::u16string actual = step(c.input);
    EXPECT_EQ(actual, c.expected) << "got " << Visible(actual) << ", want " << Visible(c.expected);
}

std::u16string WithUnit(std::u16string text, std::size_t index, char16_t unit) {
    text[index] = unit;
    return text;
}

TEST(EnglishPeriodPass, DocumentedExamples) {
    const TextCase cases[] = {
        {u"Mr. Smith came. He left", u"Mr. Smith came. \nHe left"},
        {u"It costs 3.50 dollars", u"It costs 3.50 dollars"},
        {u"in the USA. The end", u"in the USA. The end"},
        {u"the end. the start", u"the end. the start"},
        {u"see Fig. 3 below", u"see Fig. 3 below"},
        {u"in 1999. Then", u"in 1999. \nThen"},
        {u"U.S.A. and", u"U.S.A. and"},
        {u"He said “Stop.” Then", u"He said “Stop.\n” Then"},
        {u"wait... Then", u"wait... \nThen"},
        {u"end．The", u"end．\nThe"},
    };
    for (const auto& c : cases) ExpectStep(BreakAfterSentencePeriods, c);
}

TEST(EnglishPeriodPass, CandidatesAtTheEdges) {
    const TextCase cases[] = {
        {u"", u""},
        {u"No period at all", u"No period at all"},
        {u"ok. Then it ends without one", u"ok. \nThen it ends without one"},
        // A final period has no after character.
        {u"End.", u"End."},
        {u".", u"."},
        {u"x.", u"x."},
        // The run gives back its last period or space so that an after character exists.
        {u"End..", u"End.\n."},
        {u"End. ", u"End.\n "},
        {u"End.  ", u"End. \n "},
        // A period at the very start has no before character.
        {u". Then", u". Then"},
        // The spaces after the period stay before the line feed.
        {u"end.  The", u"end.  \nThe"},
        // Line ends can be after characters.
        {u"end.\r\nNext", u"end.\n\r\nNext"},
        {u"end.\nNext", u"end.\n\nNext"},
    };
    for (const auto& c : cases) ExpectStep(BreakAfterSentencePeriods, c);
}

TEST(EnglishPeriodPass, SameClassAroundTheRunNeverBreaks) {
    const TextCase cases[] = {
        {u"J. R. R. Tolkien wrote", u"J. R. R. Tolkien wrote"},
        {u"version 2.0.1 is out", u"version 2.0.1 is out"},
        {u"see page 3. 4 more", u"see page 3. 4 more"},
        {u"the end... and more", u"the end... and more"},
        {u"A.B.C", u"A.B.C"},
        // Digit and letter differ, so the candidate word decides.
        {u"page 3. Then", u"page 3. \nThen"},
        // Full-width digits and capitals are of the same classes as ASCII ones.
        {u"１．５倍", u"１．５倍"},
        {u"ＡＢ．ＣＤ", u"ＡＢ．ＣＤ"},
        {u"ΑΒ. ΓΔ", u"ΑΒ. ΓΔ"},
        // Japanese characters are in none of the classes, and ． or 。 give an empty word.
        {u"終わり。次の文", u"終わり。\n次の文"},
        {u"終わり．次の文", u"終わり．\n次の文"},
        // A ． or 。 run between characters of one class stays.
        {u"the end。the start", u"the end。the start"},
    };
    for (const auto& c : cases) ExpectStep(BreakAfterSentencePeriods, c);
}

TEST(EnglishPeriodPass, CandidateWordDecides) {
    const TextCase cases[] = {
        {u"Mr. Smith", u"Mr. Smith"},
        {u"mr. Smith", u"mr. \nSmith"},
        {u"MR. smith", u"MR. \nsmith"},
        // Ordinary words that equal an entry count as abbreviations.
        {u"It is May. The sun", u"It is May. The sun"},
        {u"stay in. The", u"stay in. The"},
        {u"I was ill. Then", u"I was ill. Then"},
        // The word takes in every letter and period back to the nearest other character.
        {u"e.g.Mr. Smith", u"e.g.Mr. \nSmith"},
        {u"(Mr. Smith)", u"(Mr. Smith)"},
        {u"3Mr. Smith", u"3Mr. Smith"},
        {u"“Mr. Smith”", u"“Mr. Smith”"},
        {u"Dr.Mr. Smith", u"Dr.Mr. \nSmith"},
        // The word ends at the first period of the run.
        {u"etc... Then", u"etc... Then"},
        {u"Mr.. Smith", u"Mr.. Smith"},
        {u"Mr．Smith", u"Mr．\nSmith"},
        // The longest entries are found; one more letter and the word is none.
        {u"was microbial. Then", u"was microbial. Then"},
        {u"was xmicrobial. Then", u"was xmicrobial. \nThen"},
        {u"was neurosci. Then", u"was neurosci. Then"},
        {u"Abneurosci. Then", u"Abneurosci. \nThen"},
        {u"AbcdefghijklmnopMr. Smith", u"AbcdefghijklmnopMr. \nSmith"},
        // The walk runs back over text that earlier candidates already copied.
        {u"from the U.S. Army", u"from the U.S. Army"},
        {u"the U.S. data", u"the U.S. data"},
        {u"a Ph.D. thesis", u"a Ph.D. thesis"},
        {u"a.k.a. Bob", u"a.k.a. Bob"},
        {u"xU.S. data", u"xU.S. \ndata"},
    };
    for (const auto& c : cases) ExpectStep(BreakAfterSentencePeriods, c);
}

TEST(EnglishPeriodPass, NumberedLineIsCutAfterItsNumber) {
    ExpectStep(BreakAfterSentencePeriods, {u"x\n1. Introduction", u"x\n1. \nIntroduction"});
}

TEST(EnglishPeriodPass, KeepsLoneSurrogates) {
    const std::u16string before = WithUnit(u"x?. Y", 1, 0xD800);
    const std::u16string after = WithUnit(u"end. ?", 5, 0xDC00);
    const TextCase cases[] = {
        {before, WithUnit(u"x?. \nY", 1, 0xD800)},
        {after, WithUnit(u"end. \n?", 6, 0xDC00)},
    };
    for (const auto& c : cases) ExpectStep(BreakAfterSentencePeriods, c);
}

// The period pass with its candidates found by the regex search "(.)([.．。]+ *)(.)", each search
// starting at the last candidate's after character, and decided by the documented rules.
std::u16string PeriodPassByRegex(std::u16string_view text) {
    const Regex candidate = CompileRegex(u"(.)([\\.．。]+ *)(.)");
    const RegexSubject subject = ToRegexSubject(text);
    const auto isWordUnit = [](char16_t unit) {
        return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || unit == u'.';
    };
    const auto sameClass = [](char16_t x, char16_t y) {
        const std::u16string_view a(&x, 1), b(&y, 1);
        return (IsAllDigits(a) && IsAllDigits(b)) || (IsAllUpper(a) && IsAllUpper(b)) || (IsAllLower(a) && IsAllLower(b));
    };
    std::u16string output;
    std::size_t searchStart = 0;
    RegexMatch match;
    while (boost::regex_search(subject.cbegin() + static_cast<std::ptrdiff_t>(searchStart), subject.cend(), match,
                               candidate)) {
        const std::size_t before = searchStart + static_cast<std::size_t>(match.position(1));
        const std::size_t period = before + 1;
        const std::size_t after = searchStart + static_cast<std::size_t>(match.position(3));
        std::size_t wordStart = period;
        if (isWordUnit(text[period])) {
            while (wordStart > 0 && isWordUnit(text[wordStart - 1]) && period + 1 - wordStart <= LongestEnglishAbbreviation) {
                --wordStart;
            }
        } else {
            wordStart = period + 1;
        }
        const std::u16string_view word = text.substr(wordStart, period + 1 - wordStart);
        output.append(text.substr(searchStart, after - searchStart));
        if (!sameClass(text[before], text[after]) && !IsEnglishAbbreviation(word)) output.push_back(u'\n');
        searchStart = after;
    }
    output.append(text.substr(searchStart));
    return output;
}

// A text of 0 to maxLength units, each drawn from alphabet.
std::u16string RandomText(std::mt19937& random, std::u16string_view alphabet, int maxLength) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, maxLength);
    std::u16string text;
    for (int i = length(random); i > 0; --i) text.push_back(alphabet[pick(random)]);
    return text;
}

TEST(EnglishPeriodPass, AgreesWithTheRegexSearchOnRandomTexts) {
    std::mt19937 random(20261217);
    for (int round = 0; round < 20000; ++round) {
        const std::u16string text = RandomText(random, u"...．。   \n\raAbZ1 Mr.U.S.e.g.x", 40);
        SCOPED_TRACE(Visible(text));
        ASSERT_EQ(BreakAfterSentencePeriods(text), PeriodPassByRegex(text));
    }
}

TEST(EnglishNumberedLines, EveryOtherNumberedLineAfterALineFeedIsSetApart) {
    const TextCase cases[] = {
        {u"Intro\n1. Introduction\nText", u"Intro\n1. Introduction\n\nText"},
        {u"Intro\n2.3 Method\nText", u"Intro\n2.3 Method\n\nText"},
        {u"Intro\n  indented\nText", u"Intro\n  indented\n\nText"},
        // The match takes the closing line feed, so the next numbered line does not follow one.
        {u"a\n1. One\n2. Two\n3. Three\n4. Four\nend", u"a\n1. One\n\n2. Two\n3. Three\n\n4. Four\nend"},
        // No line feed before the first line, none after the last.
        {u"1. One\nText", u"1. One\nText"},
        {u"Text\n1. Last", u"Text\n1. Last"},
        {u"Text\nNot numbered\nText", u"Text\nNot numbered\nText"},
        // With LF line ends a line of only digits takes the next line with it; with CR LF it does not.
        {u"a\n12\nb\nc", u"a\n12\nb\n\nc"},
        {u"a\r\n12\r\nb\r\nc", u"a\r\n12\r\n\nb\r\nc"},
    };
    for (const auto& c : cases) ExpectStep(SetNumberedLinesApart, c);
}

TEST(EnglishNumberedLines, LongLastLineWithoutLineFeedIsLeftAlone) {
    // Former bug: the engine gave up with an error on about a hundred trailing spaces, trying every
    // way of sharing them between the parts of the pattern.
    const std::u16string spaces(5000, u' ');
    const std::u16string numbers = [] {
        std::u16string s;
        for (int i = 0; i < 2000; ++i) s += u"1. ";
        return s;
    }();
    const TextCase cases[] = {
        {u"Some text.\n" + spaces, u"Some text.\n" + spaces},
        {u"Some text.\n" + numbers, u"Some text.\n" + numbers},
        {u"Some text.\n" + spaces + u"x", u"Some text.\n" + spaces + u"x"},
        {u"a\n" + spaces + u"\n" + spaces, u"a\n" + spaces + u"\n\n" + spaces},
        {u"a\n1\n" + spaces, u"a\n1\n" + spaces},
    };
    for (const auto& c : cases) ASSERT_NO_THROW(ExpectStep(SetNumberedLinesApart, c));
}

TEST(EnglishNumberedLines, AgreesWithTheWholePatternOnRandomTexts) {
    // The step searches only up to the last line feed; over short texts the plain replacement over
    // the whole text must give the same result.
    const Regex numberedLine = CompileRegex(u"(\\n[0-9\\. ]+ *.+?\\n)");
    std::mt19937 random(1217);
    for (int round = 0; round < 2000; ++round) {
        const std::u16string text = RandomText(random, u"\n\n\r12.  a-", 30);
        SCOPED_TRACE(Visible(text));
        ASSERT_EQ(SetNumberedLinesApart(text), RegexReplaceAll(text, numberedLine, u"\\1\n"));
    }
}

TEST(EnglishPageNumbers, PageNumberLineFollowedByTwoLineEndsIsRemoved) {
    const TextCase cases[] = {
        {u"a\n- 12 -\n\nb", u"ab"},
        {u"a\n-12-\n\nb", u"ab"},
        {u"a\n\u2015 3 \u2015\n\nb", u"ab"},
        {u"a\n- 3\u2015\r\rb", u"ab"},
        // With CR LF the CR before the removed stretch stays.
        {u"a\r\n- 3 -\r\nb", u"a\rb"},
        // Only one line end after it: kept.
        {u"a\n- 12 -\nb", u"a\n- 12 -\nb"},
        // No line end before it: kept.
        {u"- 12 -\n\nb", u"- 12 -\n\nb"},
        // Not a page-number line.
        {u"a\n-- 3 --\n\nb", u"a\n-- 3 --\n\nb"},
        {u"a\n- 3 4 -\n\nb", u"a\n- 3 4 -\n\nb"},
        {u"a\n-  3 -\n\nb", u"a\n-  3 -\n\nb"},
        {u"a\n- x -\n\nb", u"a\n- x -\n\nb"},
    };
    for (const auto& c : cases) ExpectStep(RemovePageNumberLines, c);
}

TEST(EnglishLineEnds, CrLfBecomesLfAndEmptyLinesAreSqueezed) {
    const TextCase lineEnds[] = {
        {u"a\r\nb\rc\nd", u"a\nb\rc\nd"},
        {u"a\r\r\nb", u"a\r\nb"},
    };
    for (const auto& c : lineEnds) ExpectStep(ConvertCrLfToLf, c);
    const TextCase emptyLines[] = {
        {u"a\n\n\n\nb\n\n\nc\n\nd\ne", u"a\n\nb\n\nc\n\nd\ne"},
        {u"\n\n\n", u"\n\n"},
        {u"a\n\r\n\nb", u"a\n\r\n\nb"},
    };
    for (const auto& c : emptyLines) ExpectStep(SqueezeEmptyLines, c);
}

TEST(EnglishLineSteps, AgreeWithTheirRegexReplacementsOnRandomTexts) {
    const Regex pageNumberLine = CompileRegex(u"[\\r\\n][-―] ?[0-9]+ ?[-―][\\r\\n][\\r\\n]");
    const Regex crLf = CompileRegex(u"\\r\\n");
    const Regex lineFeedRun = CompileRegex(u"\\n\\n+");
    // Pieces rather than single units, so that whole and broken page-number lines come up often.
    const std::u16string_view pieces[] = {u"\r", u"\n", u"\n\n", u"-", u"―", u" ", u"12", u"3", u"a", u"- 4 -", u"―7―"};
    std::mt19937 random(1218);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 16);
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        for (int i = length(random); i > 0; --i) text += pieces[pick(random)];
        SCOPED_TRACE(Visible(text));
        ASSERT_EQ(RemovePageNumberLines(text), RegexReplaceAll(text, pageNumberLine, u""));
        ASSERT_EQ(ConvertCrLfToLf(text), RegexReplaceAll(text, crLf, u"\n"));
        ASSERT_EQ(SqueezeEmptyLines(text), RegexReplaceAll(text, lineFeedRun, u"\n\n"));
    }
}

// The one worked example through every step: each step is applied to the state the one before left.
TEST(EnglishSplitterSteps, WorkedExample) {
    const std::u16string input = u"Intro.\r\n2. Method\r\nWe used U.S. data. It worked.\r\n- 3 -\r\nDone";
    const std::u16string afterNumbered = u"Intro.\r\n2. Method\r\n\nWe used U.S. data. It worked.\r\n- 3 -\r\nDone";
    const std::u16string afterPeriods =
        u"Intro.\n\r\n2. \nMethod\r\n\nWe used U.S. data. \nIt worked.\n\r\n- 3 -\r\nDone";
    const std::u16string afterPageNumbers = u"Intro.\n\r\n2. \nMethod\r\n\nWe used U.S. data. \nIt worked.\n\rDone";
    const std::u16string final = u"Intro.\n\n2. \nMethod\n\nWe used U.S. data. \nIt worked.\n\rDone";
    ExpectStep(SetNumberedLinesApart, {input, afterNumbered});
    ExpectStep(BreakAfterSentencePeriods, {afterNumbered, afterPeriods});
    ExpectStep(RemovePageNumberLines, {afterPeriods, afterPageNumbers});
    ExpectStep([](std::u16string_view t) { return SqueezeEmptyLines(ConvertCrLfToLf(t)); },
               {afterPageNumbers, final});
}

class EnglishSplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        directory_ = std::filesystem::temp_directory_path() /
                     ("kelvora-segment-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        dumpPath_ = directory_ / "dump" / "segmented.txt";
        OverrideSegmentationDumpPath(dumpPath_);
    }

    void TearDown() override {
        OverrideSegmentationDumpPath(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    std::string DumpBytes() const {
        std::ifstream in(dumpPath_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::string Utf16LeWithBom(std::u16string_view text) {
        std::string bytes = "\xFF\xFE";
        for (const char16_t unit : text) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        return bytes;
    }

    std::filesystem::path directory_;
    std::filesystem::path dumpPath_;
};

TEST_F(EnglishSplitterTest, SplitsTheWorkedExampleAndWritesTheDiagnosticCopy) {
    std::u16string text = u"Intro.\r\n2. Method\r\nWe used U.S. data. It worked.\r\n- 3 -\r\nDone";
    SplitEnglishSentences(text);
    const std::u16string expected = u"Intro.\n\n2. \nMethod\n\nWe used U.S. data. \nIt worked.\n\rDone";
    EXPECT_EQ(text, expected) << Visible(text);
    EXPECT_EQ(DumpBytes(), Utf16LeWithBom(expected));
}

TEST_F(EnglishSplitterTest, EmptyTextLeavesOnlyTheByteOrderMark) {
    std::u16string text;
    SplitEnglishSentences(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(DumpBytes(), "\xFF\xFE");
}

TEST_F(EnglishSplitterTest, ReplacesAnOlderDiagnosticCopy) {
    std::u16string first = u"A much longer first text. It fills the file. More words follow here.";
    SplitEnglishSentences(first);
    std::u16string second = u"Short. Text";
    SplitEnglishSentences(second);
    EXPECT_EQ(second, u"Short. \nText");
    EXPECT_EQ(DumpBytes(), Utf16LeWithBom(u"Short. \nText"));
}

TEST_F(EnglishSplitterTest, KeepsALoneSurrogateThroughEveryStepAndIntoTheCopy) {
    std::u16string text = WithUnit(u"Alone ? here. Next", 6, 0xDBFF);
    ASSERT_NO_THROW(SplitEnglishSentences(text));
    const std::u16string expected = WithUnit(u"Alone ? here. \nNext", 6, 0xDBFF);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(DumpBytes(), Utf16LeWithBom(expected));
}

// The copy is a diagnostic by-product: when it cannot be written the text is still segmented, and
// the failure is shown once however many texts meet it.
TEST_F(EnglishSplitterTest, UnwritableCopyIsReportedOnceAndTheTextSegmented) {
    std::filesystem::create_directories(directory_ / "taken");
    std::ofstream(directory_ / "blocker") << "x";
    const std::filesystem::path unwritable[] = {
        directory_ / "taken",                      // a directory where the file should be
        directory_ / "blocker" / "segmented.txt",  // a file where its folder should be
    };
    for (const auto& path : unwritable) {
        SCOPED_TRACE(path.string());
        testing::RecordingUserInterface userInterface;
        OverrideSegmentationDumpPath(path);
        for (int run = 0; run < 3; ++run) {
            std::u16string text = u"First one. Second one.\r\n\r\n\r\nThird";
            ASSERT_NO_THROW(SplitEnglishSentences(text));
            EXPECT_EQ(text, u"First one. \nSecond one.\n\nThird");
        }
        ASSERT_EQ(userInterface.messages.size(), 1u);
        EXPECT_NE(userInterface.messages[0].find(PathToUtf16(path)), std::u16string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_directory(directory_ / "taken"));
}

TEST_F(EnglishSplitterTest, LastLineOfIndentationWithoutLineFeed) {
    std::u16string text = u"A line.\n" + std::u16string(300, u' ');
    ASSERT_NO_THROW(SplitEnglishSentences(text));
    EXPECT_EQ(text, u"A line.\n\n" + std::u16string(300, u' '));
}

struct ClassCase {
    std::u16string text;
    bool digits;
    bool upper;
    bool lower;
};

TEST(EnglishCharacterClasses, FollowUnicodePropertiesUnitByUnit) {
    const ClassCase cases[] = {
        {u"", true, true, true},
        {u"0123456789", true, false, false},
        {u"０９", true, false, false},     // full-width digits
        {u"٣۴", true, false, false},       // Arabic-Indic digits are decimal digits too
        {u"²", false, false, false},       // a superscript is no decimal digit
        {u"Ⅻ", false, false, false},       // nor a Roman numeral
        {u"ABCXYZ", false, true, false},
        {u"ＡＺ", false, true, false},     // full-width capitals
        {u"ΑΩДЖ", false, true, false},     // Greek and Cyrillic capitals
        {u"abcxyz", false, false, true},
        {u"ａｚßαж", false, false, true},
        {u"ǅ", false, false, false},       // title case is neither
        {u"Ab", false, false, false},
        {u"1a", false, false, false},
        {u"a1", false, false, false},
        {u" ", false, false, false},
        {u".", false, false, false},
        {u"字か", false, false, false},
        {u"\U0001D400", false, false, false},  // a capital outside the BMP: its surrogates are not letters
        {WithUnit(u"?", 0, 0xD800), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Visible(c.text));
        EXPECT_EQ(IsAllDigits(c.text), c.digits);
        EXPECT_EQ(IsAllUpper(c.text), c.upper);
        EXPECT_EQ(IsAllLower(c.text), c.lower);
    }
}

}  // namespace
}  // namespace kelvora
