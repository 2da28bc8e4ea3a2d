/*
 * Runs the analysis end to end on small files and compares what the view was shown and the exact
 * bytes of the result files. The fixture writes each UTF-16 input into a temporary directory,
 * RunAnalysis reports to a recording view, and the results are read back from beside the input.
 * Shorter tests check the helpers for lines, file names, shares and thresholds without a run. The
 * encoding service, the dump path and the C locale are state of the whole process, so the fixtures
 * set them before a test and reset them afterwards.
 */
#include "analysis/AnalysisRun.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "platform/icu/IcuEncodingService.h"
#include "segment/SegmentationSettings.h"
#include "tests/support/TestFiles.h"
#include "textfile/FileError.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

using testing::ReadBytes;
using testing::TemporaryDirectory;
using testing::Utf16LeBytes;
using testing::WriteBytes;

// Records what a run shows; the pump can be given something to do.
class RecordingView : public AnalysisView {
public:
    std::u16string path;
    int language = 0;
    int range = -1;
    std::vector<int> positions;
    // Holds, for each pump, the progress position last reported before it, or -1 when none had
    // been, which ties the pumps to the heads of the run.
    std::vector<int> pumpedAt;
    std::map<ResultField, std::u16string> fields;
    std::vector<std::u16string> messages;
    std::function<void()> onPump;

    void SetPathText(std::u16string_view text) override { path = text; }
    int LanguageIndex() override { return language; }
    void SetProgressRange(int count) override { range = count; }
    void SetProgressPosition(int position) override { positions.push_back(position); }
    void SetResultField(ResultField field, std::u16string_view text) override { fields[field] = text; }
    void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }
    void PumpOneMessage() override {
        pumpedAt.push_back(positions.empty() ? -1 : positions.back());
        if (onPump) {
            // The action is taken out and the member cleared before the call, because the action
            // may start another run on this same view. That run pumps too, and would otherwise
            // start the action again without end.
            auto action = std::move(onPump);
            onPump = nullptr;
            action();
        }
    }
};

// Every line gets a line feed, the last one too, so an empty entry stands for a blank line: a and
// an empty string give "a\n\n", the form in which a group ends in the similar file.
std::u16string Lines(std::initializer_list<std::u16string_view> lines) {
    std::u16string text;
    for (auto line : lines) {
        text += line;
        text += u'\n';
    }
    return text;
}

TEST(AppendLines, CutsAtEveryKindOfLineBreak) {
    struct LinesCase {
        std::u16string text;
        SentenceList expected;
    };
    const LinesCase cases[] = {
        {u"ab\na\n", {u"ab"}},                       // one-unit lines drop out
        {u"x\r\n", {}},
        {u"abc\r\rdef\n", {u"abc", u"def"}},         // the empty line between two CRs drops out
        {u"ab\r\ncd\ref\ngh", {u"ab", u"cd", u"ef", u"gh"}},  // a final line without a break is kept
        {u"", {}},
        {u"  \n", {u"  "}},                          // lines are kept unchanged, spaces and all
    };
    for (const auto& c : cases) {
        // Copying unit by unit into chars is exact for ASCII only, which is all that the texts of
        // this table contain.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        SentenceList list;
        AppendLines(c.text, list);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(ResultFilePathsFor, InsertsBeforeTheExtensionOfTheFileName) {
    struct NameCase {
        const char* input;
        const char* similar;
        const char* unique;
    };
    // The last dot of the file name decides: archive.tar.gz keeps "archive.tar" together and gets
    // the infix before ".gz". Without a dot in the name the infix goes to the end.
    const NameCase cases[] = {
        {"/texts/report.txt", "/texts/report.sim.txt", "/texts/report.uni.txt"},
        {"/texts/README", "/texts/README.sim", "/texts/README.uni"},
        {"/a.b/name", "/a.b/name.sim", "/a.b/name.uni"},  // a dot in a folder is no extension
        {"/x/archive.tar.gz", "/x/archive.tar.sim.gz", "/x/archive.tar.uni.gz"},
        {"relative.md", "relative.sim.md", "relative.uni.md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto paths = ResultFilePathsFor(c.input);
        EXPECT_EQ(paths.similar, c.similar);
        EXPECT_EQ(paths.unique, c.unique);
    }
}

TEST(FormatShare, OneDecimalInParentheses) {
    EXPECT_EQ(FormatShare(1, 3), u"(33.3%)");
    EXPECT_EQ(FormatShare(2, 3), u"(66.7%)");
    EXPECT_EQ(FormatShare(3, 3), u"(100.0%)");
    EXPECT_EQ(FormatShare(0, 1), u"(0.0%)");
    EXPECT_EQ(FormatShare(0, 0), u"(-)");  // no sentences: no share, and never "nan"
}

// A desktop whose language writes a decimal comma: a German locale generated for the test alone
// (LOCPATH points the C library at it) and made the process's locale.
class CommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The compiled locale goes into the test's own directory, so nothing is installed on the
        // system. The quotes keep a path with spaces in one piece for the shell.
        const std::string command = "localedef -c -i de_DE -f UTF-8 '" + (locales_ / "de_DE.UTF-8").string() +
                                    "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ::setenv("LOCPATH", locales_.Path().c_str(), 1);
        // LOCPATH has to be set before this call, which is where the library looks for the locale.
        // The outcome here decides about skipping; the command's status merely explains it in the
        // message.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            GTEST_SKIP() << "localedef could not make de_DE.UTF-8 (status " << status << ")";
        }
        // Without this probe a locale that still wrote a point would let the share test pass
        // without having tested anything.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        ASSERT_STREQ(probe, "0,5");  // the locale really writes a comma
    }
    // Runs after a skipped SetUp as well. The locale belongs to the process, so leaving it set
    // would change number formatting in later tests.
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }

    TemporaryDirectory locales_;
};

TEST_F(CommaLocaleTest, SharesKeepTheirDecimalPoint) {
    EXPECT_EQ(FormatShare(1, 3), u"(33.3%)");
    EXPECT_EQ(FormatShare(2, 3), u"(66.7%)");
    EXPECT_EQ(FormatShare(1, 1), u"(100.0%)");
    EXPECT_EQ(FormatShare(1, 16), u"(6.2%)");  // 6.25 exactly: rounded to even, as printf does
    EXPECT_EQ(FormatShare(1, 1000), u"(0.1%)");
}

TEST(ParseThreshold, ExactFractionsOfDecimals) {
    struct Case {
        const char* text;
        std::optional<ThresholdFraction> expected;
    };
    // Accepted values lie above 0 and go up to 1 inclusive, and come back in lowest terms: 0.8 is
    // 8/10, hence 4/5, and .95 is 95/100, hence 19/20. Six decimals still pass, while the value
    // with seven is refused.
    const Case cases[] = {
        {"0.8", ThresholdFraction{4, 5}}, {".95", ThresholdFraction{19, 20}}, {"1", ThresholdFraction{1, 1}},
        {"1.000", ThresholdFraction{1, 1}}, {" 0.5 ", ThresholdFraction{1, 2}}, {"0.000001", ThresholdFraction{1, 1000000}},
        {"0", std::nullopt}, {"0.0", std::nullopt}, {"1.01", std::nullopt}, {"2", std::nullopt}, {"-0.5", std::nullopt},
        {"0.8x", std::nullopt}, {"", std::nullopt}, {".", std::nullopt}, {"0.0000001", std::nullopt}, {"80%", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseThreshold(c.text), c.expected);
        if (c.expected) {
            // Compares fractions and not spellings: "1" and "1.000" give the same fraction, so the
            // formatted text cannot match both inputs, but it must parse back to the same value.
            EXPECT_EQ(ParseThreshold(FormatThreshold(*c.expected)), c.expected);
        }
    }
}

class AnalysisRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallIcuEncodingService();
        // Keeps the diagnostic copy of English runs inside the test's directory; otherwise it
        // would go to the path in the user's settings or to the user's cache.
        OverrideSegmentationDumpPath(directory_ / "dump.txt");
    }
    void TearDown() override {
        OverrideSegmentationDumpPath(std::nullopt);
        InstallEncodingService(nullptr);
    }

    // Writes the text as UTF-16LE; the true puts the byte-order mark FF FE in front. An input of
    // the same name is overwritten, which the language loop below relies on.
    std::filesystem::path Input(const std::string& name, std::u16string_view text) {
        const auto path = directory_ / name;
        WriteBytes(path, Utf16LeBytes(text, true));
        return path;
    }
    // Returns raw bytes, so the comparisons cover the byte-order mark and the line ends as well as
    // the text.
    std::string Result(const std::filesystem::path& path) { return ReadBytes(path); }

    TemporaryDirectory directory_;
    RecordingView view_;
};

TEST_F(AnalysisRunTest, OneSentence) {
    const auto input = Input("one.txt", u"ただ一つの文です。\n");
    const auto summary = RunAnalysis(view_, input);
    EXPECT_EQ(summary.sentences, 1u);
    EXPECT_EQ(view_.fields[ResultField::SimilarCount], u"0");
    EXPECT_EQ(view_.fields[ResultField::SimilarShare], u"(0.0%)");
    EXPECT_EQ(view_.fields[ResultField::UniqueCount], u"1");
    EXPECT_EQ(view_.fields[ResultField::UniqueShare], u"(100.0%)");
    // With no group to list the similar file is still written, and holds the byte-order mark
    // alone.
    EXPECT_EQ(Result(directory_ / "one.sim.txt"), "\xFF\xFE");
    EXPECT_EQ(Result(directory_ / "one.uni.txt"), Utf16LeBytes(u"ただ一つの文です。\n", true));
    EXPECT_EQ(view_.path, PathToUtf16(input));
}

TEST_F(AnalysisRunTest, GroupsAreGreedyAndNotTransitive) {
    // B is similar to A (8 of 10 in common), C to B but not to A: C stays unique.
    const auto input = Input("abc.txt", Lines({u"abcdefghij", u"abcdefghXY", u"abcdefXYzz", u"AAA", u"AAA", u"AAA"}));
    const auto summary = RunAnalysis(view_, input);
    // A heads the first group and takes B. B is then used up and cannot head a group of its own
    // that would draw in C, and C shares just "abcdef" with A, 6 of 10. A blank line closes each
    // group.
    EXPECT_EQ(Result(directory_ / "abc.sim.txt"),
              Utf16LeBytes(Lines({u"abcdefghij", u"abcdefghXY", u"", u"AAA", u"AAA", u"AAA", u""}), true));
    EXPECT_EQ(Result(directory_ / "abc.uni.txt"), Utf16LeBytes(Lines({u"abcdefXYzz"}), true));
    EXPECT_EQ(summary.similar, 5u);
    EXPECT_EQ(summary.unique, 1u);
    // Five of the six sentences are in a group: 5 / 6 = 83.3%.
    EXPECT_EQ(view_.fields[ResultField::SimilarShare], u"(83.3%)");
}

TEST_F(AnalysisRunTest, ProgressVisitsEveryHeadAndPumpsEveryEighth) {
    std::u16string text;
    // Seventeen equal sentences give the heads 0 to 16, so the last one falls on a multiple of
    // eight. The first head already takes all the others, yet progress must still pass through
    // every position.
    for (int i = 0; i < 17; ++i) text += u"同じ文がここに並ぶ\n";
    RunAnalysis(view_, Input("same.txt", text));
    EXPECT_EQ(view_.range, 17);
    // An assertion that ends the test here, since the loop below would index past the end of a
    // shorter list.
    ASSERT_EQ(view_.positions.size(), 17u);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(view_.positions[static_cast<std::size_t>(i)], i);
    // Heads 8 and 16 are already taken; the pump runs there all the same.
    EXPECT_EQ(view_.pumpedAt, (std::vector<int>{0, 8, 16}));
}

TEST_F(AnalysisRunTest, InputThatCannotBeReadWritesNothing) {
    // An earlier result is put in place to show that a failed read leaves it alone and does not
    // empty it.
    WriteBytes(directory_ / "gone.sim.txt", "earlier result");
    const auto summary = RunAnalysis(view_, directory_ / "gone.txt");
    EXPECT_FALSE(summary.analysed);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0], PathToUtf16(directory_ / "gone.txt") + u" を開けませんでした。");
    EXPECT_EQ(Result(directory_ / "gone.sim.txt"), "earlier result");
    EXPECT_FALSE(std::filesystem::exists(directory_ / "gone.uni.txt"));
    // The map's index operator creates an absent field as an empty string, so this holds when the
    // run never set the count.
    EXPECT_EQ(view_.fields[ResultField::SimilarCount], u"");

    // Cleared so that the count below covers the second run alone, whose input is a folder and
    // must be refused with one message too.
    view_.messages.clear();
    std::filesystem::create_directory(directory_ / "folder");
    EXPECT_FALSE(RunAnalysis(view_, directory_ / "folder").analysed);
    EXPECT_EQ(view_.messages.size(), 1u);
}

TEST_F(AnalysisRunTest, BinaryFileIsRefusedClearly) {
    const auto input = directory_ / "image.png";
    const char header[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10";
    // The header contains NUL bytes, so the length is given explicitly; building the string from
    // the pointer alone would stop at the first of them. The 1 taken off is the literal's own
    // terminator.
    WriteBytes(input, std::string(header, sizeof header - 1));
    EXPECT_FALSE(RunAnalysis(view_, input).analysed);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].find(u"テキストファイルではない"), std::u16string::npos);
    EXPECT_FALSE(std::filesystem::exists(directory_ / "image.sim.png"));
}

TEST_F(AnalysisRunTest, FileOfFourGibibytesIsRefusedAsTooLarge) {
    const auto input = directory_ / "huge.txt";
    WriteBytes(input, "");
    // The size is 4,294,967,297 bytes, one more than 4 GiB. The shift is done in std::uintmax_t
    // because a 32-bit int cannot hold its result.
    std::filesystem::resize_file(input, (std::uintmax_t{1} << 32) + 1);  // sparse: takes no room
    EXPECT_FALSE(RunAnalysis(view_, input).analysed);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0], PathToUtf16(input) + u" は 4 GiB 以上あるため、解析しませんでした。");
    EXPECT_FALSE(std::filesystem::exists(directory_ / "huge.sim.txt"));
}

TEST_F(AnalysisRunTest, ContentThatDecodesToNothingIsRefused) {
    // Without a conversion service Shift_JIS bytes decode to nothing: that is no empty text.
    InstallEncodingService(nullptr);
    const auto input = directory_ / "sjis.txt";
    WriteBytes(input, "\x93\xFA\x96\x7B\x8C\xEA\x82\xC5\x82\xB7\x81\x42");
    EXPECT_FALSE(RunAnalysis(view_, input).analysed);
    EXPECT_EQ(view_.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(directory_ / "sjis.sim.txt"));
}

TEST_F(AnalysisRunTest, EmptyFileWritesMarksOnly) {
    const auto input = directory_ / "empty.txt";
    WriteBytes(input, "");
    const auto summary = RunAnalysis(view_, input);
    // An empty file counts as analysed, unlike the refused inputs above: its counts are shown, and
    // both result files are written.
    EXPECT_TRUE(summary.analysed);
    EXPECT_EQ(view_.fields[ResultField::SimilarCount], u"0");
    EXPECT_EQ(view_.fields[ResultField::UniqueShare], u"(-)");
    EXPECT_EQ(Result(directory_ / "empty.sim.txt"), "\xFF\xFE");
    EXPECT_EQ(Result(directory_ / "empty.uni.txt"), "\xFF\xFE");
}

TEST_F(AnalysisRunTest, LoneSurrogateIsKeptInBothLanguages) {
    // D800 is a high surrogate with no low one after it, which is not valid UTF-16. The hex escape
    // ends there because the next character is no hex digit.
    const std::u16string odd = u"壊れた\xD800文字を含む文です";
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        view_.language = language;
        // The sentence is given twice so that it forms a group and its units reach the similar
        // file, where a replaced surrogate would show up in the bytes.
        const auto input = Input("odd.txt", Lines({odd, odd}));
        RunAnalysis(view_, input);
        EXPECT_EQ(Result(directory_ / "odd.sim.txt"), Utf16LeBytes(Lines({odd, odd, u""}), true));
    }
}

TEST_F(AnalysisRunTest, UnwritableResultStopsTheRunAfterTheFields) {
    // A folder under the result's name makes the write fail, whatever the permissions of the user
    // running the test.
    std::filesystem::create_directory(directory_ / "blocked.sim.txt");
    const auto input = Input("blocked.txt", Lines({u"first line", u"second line"}));
    EXPECT_THROW(RunAnalysis(view_, input), FileError);
    // The counts reach the view before any file is written, so they are there although the run
    // threw. The similar file comes first, which is why no unique file exists below.
    EXPECT_EQ(view_.fields[ResultField::UniqueCount], u"2");
    EXPECT_FALSE(std::filesystem::exists(directory_ / "blocked.uni.txt"));
}

TEST_F(AnalysisRunTest, UnwritableDiagnosticCopyDoesNotStopAnEnglishRun) {
    std::filesystem::create_directory(directory_ / "dump-is-a-folder");
    OverrideSegmentationDumpPath(directory_ / "dump-is-a-folder");
    view_.language = 1;
    // The text has no line break, so two similar sentences and one unique one can result only if
    // the English splitter cuts the line at its periods.
    const auto input = Input("english.txt", u"The cat sat. The cat sat. A dog ran.");
    const auto summary = RunAnalysis(view_, input);
    EXPECT_TRUE(summary.analysed);
    EXPECT_EQ(summary.similar, 2u);
    EXPECT_EQ(Result(directory_ / "english.uni.txt"), Utf16LeBytes(Lines({u"A dog ran."}), true));
}

TEST_F(AnalysisRunTest, ReadOnlyResultFileIsRefusedAndKeptWhole) {
    const auto input = Input("kept.txt", Lines({u"first line", u"second line"}));
    WriteBytes(directory_ / "kept.uni.txt", "protected");
    std::filesystem::permissions(directory_ / "kept.uni.txt", std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::group_read |
                                                                  std::filesystem::perms::others_read);
    EXPECT_THROW(RunAnalysis(view_, input), FileError);
    // Comparing the old content shows that the refused file was neither replaced nor cut short
    // before the exception.
    EXPECT_EQ(Result(directory_ / "kept.uni.txt"), "protected");
}

TEST_F(AnalysisRunTest, NestedRunFromThePumpLeavesTheOuterRunIntact) {
    const auto outer = Input("outer.txt", Lines({u"outer one", u"outer one", u"outer two!"}));
    const auto inner = Input("inner.txt", Lines({u"inner text", u"other text!"}));
    RecordingView* view = &view_;
    // The view runs this once, at the outer run's first pump, while that run is still grouping.
    // The inner path is captured by value.
    view_.onPump = [view, inner] { RunAnalysis(*view, inner); };
    RunAnalysis(view_, outer);
    // The nested run wrote its own files; the outer run finished last and shows its figures.
    EXPECT_EQ(Result(directory_ / "inner.uni.txt"), Utf16LeBytes(Lines({u"inner text", u"other text!"}), true));
    EXPECT_EQ(Result(directory_ / "outer.sim.txt"), Utf16LeBytes(Lines({u"outer one", u"outer one", u""}), true));
    // Path and range are set before the first pump, so the nested run's values are the last ones:
    // its file and its 2 sentences, where the outer text has 3. The counts are set after grouping,
    // so they are the outer run's: 2 similar, where the inner text has none.
    EXPECT_EQ(view_.path, PathToUtf16(inner));
    EXPECT_EQ(view_.fields[ResultField::SimilarCount], u"2");
    EXPECT_EQ(view_.range, 2);
}

TEST_F(AnalysisRunTest, ThresholdDecidesTheGroups) {
    // 8 of 10 units in common: similar at 0.8, not at 0.95; at 0.5 the third line joins too.
    const auto input = Input("t.txt", Lines({u"abcdefghij", u"abcdefghXY", u"abcdeXYZWV"}));
    // A share equal to the threshold is enough. The second line has 8 of 10 units in common with
    // the first, which meets 4/5 but not 19/20. The third shares "abcde" with the first, 5 of 10,
    // and so joins at exactly 1/2.
    const std::pair<ThresholdFraction, std::u16string> cases[] = {
        {{19, 20}, u""},
        {{4, 5}, Lines({u"abcdefghij", u"abcdefghXY", u""})},
        {{1, 2}, Lines({u"abcdefghij", u"abcdefghXY", u"abcdeXYZWV", u""})},
    };
    for (const auto& [threshold, similar] : cases) {
        SCOPED_TRACE(FormatThreshold(threshold));
        AnalysisOptions options;
        options.threshold = threshold;
        // Each pass writes over the t.sim.txt of the one before, so the order of the cases does
        // not matter.
        RunAnalysis(view_, input, options);
        EXPECT_EQ(Result(directory_ / "t.sim.txt"), Utf16LeBytes(similar, true));
    }
}

TEST_F(AnalysisRunTest, ParagraphModeJoinsWrappedLines) {
    // Hard-wrapped English: by default the line fragments are sentences of their own.
    const std::u16string text = u"If\nThe act of running the Program is not restricted.\n  \nIf\nThe act of copying the Program is not restricted.\n";
    const auto input = Input("wrapped.txt", text);
    view_.language = 1;
    const auto lineByLine = RunAnalysis(view_, input);
    EXPECT_EQ(lineByLine.sentences, 5u);  // "If", "  " and "If" among them
    AnalysisOptions options;
    options.paragraphs = true;
    options.htmlReport = true;
    const auto joined = RunAnalysis(view_, input, options);
    // The line of two spaces counts as blank and parts the paragraphs. Within each one the line
    // break becomes a single space, so "If" joins the line after it.
    EXPECT_EQ(joined.sentences, 2u);
    // The report places each joined sentence at the line where it starts.
    const std::string report = Result(directory_ / "wrapped.report.html");
    EXPECT_NE(report.find("class=\"where\">line\u00A01<"), std::string::npos);
    EXPECT_NE(report.find("class=\"where\">line\u00A04<"), std::string::npos);
    EXPECT_EQ(Result(directory_ / "wrapped.sim.txt"),
              Utf16LeBytes(Lines({u"If The act of running the Program is not restricted.",
                                  u"If The act of copying the Program is not restricted.", u""}),
                           true));
}

TEST_F(AnalysisRunTest, AcrossFilesGroupsTheSentencesOfAllInputs) {
    const auto first = Input("old.txt", Lines({u"新しい図書館は駅の北口にあります。", u"貸出カードは窓口で作れます。"}));
    const auto second = Input("new.txt", Lines({u"開館時間は午後八時までです。", u"", u"新しい図書館は駅の南口にあります。"}));
    AnalysisOptions options;
    options.htmlReport = true;
    // The third argument supplies the names of the results, both.sim.txt and both.report.html; the
    // test creates no both.txt itself.
    const auto summary = RunAnalysisAcross(view_, {first, second}, directory_ / "both.txt", options);
    EXPECT_TRUE(summary.analysed);
    EXPECT_EQ(summary.sentences, 4u);
    // The two sentences differ in one character of 17, so they group although they come from
    // different files. They appear in the order of the inputs.
    EXPECT_EQ(Result(directory_ / "both.sim.txt"),
              Utf16LeBytes(Lines({u"新しい図書館は駅の北口にあります。", u"新しい図書館は駅の南口にあります。", u""}), true));
    const std::string report = Result(directory_ / "both.report.html");
    // The member carries its file and its line in that file (line 3: the empty line counts).
    EXPECT_NE(report.find(second.string() + ":line\u00A03"), std::string::npos);
    EXPECT_NE(report.find(first.string() + ":line\u00A01"), std::string::npos);
    // A missing input stops the run before anything is written.
    std::filesystem::remove(directory_ / "both.sim.txt");
    // The first input is readable, so this shows that one missing file refuses the whole run and
    // the rest is not analysed without it.
    EXPECT_FALSE(RunAnalysisAcross(view_, {first, directory_ / "missing.txt"}, directory_ / "both.txt", options).analysed);
    EXPECT_FALSE(std::filesystem::exists(directory_ / "both.sim.txt"));
    ASSERT_FALSE(view_.messages.empty());
}

}  // namespace
}  // namespace kelvora
