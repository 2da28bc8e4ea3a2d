/*
 * Drives the command line inside the test process and checks exit status, both output streams and
 * the files written. The tests share one pattern: put encoded text into a temporary directory,
 * call RunCli, then read the results, which land beside the input unless an output name is given.
 * Most of them use the same six Japanese sentences, so the figures 6, 4 and 2 recur. Exit status 0
 * means success, 1 a failure while running and 2 a usage error. Two tests point XDG_CONFIG_HOME at
 * their own directory to supply settings and put the old value back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "app/cli/CliSupport.h"
#include "platform/icu/IcuEncodingService.h"
#include "tests/support/TestFiles.h"
#include "textfile/TextFile.h"

namespace kelvora {
namespace {

using testing::ReadBytes;
using testing::TemporaryDirectory;
using testing::Utf16LeBytes;
using testing::WriteBytes;

// What one run left behind: the exit status and the text of each stream, kept apart so that a test
// can tell results from error messages.
struct CommandOutput {
    int status;
    std::string out;
    std::string err;
};

// Calls the entry point directly instead of starting a process, with string streams in the context
// to catch the output. The caller leaves out the program name, which is put in front here as
// argv[0].
CommandOutput RunCli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "kelvora-cli");
    // The pointers lead into the strings of arguments, so they are collected only after the
    // insert, which may move those strings; the vector then stays unchanged until the command
    // returns.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    std::ostringstream out, err;
    cli::CommandContext context{out, err};
    const int status = cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(), context);
    return {status, out.str(), err.str()};
}

// Goes through UTF-16LE bytes, code page 1200, because the service converts from bytes to bytes. A
// failed conversion yields an empty string, so it shows up later as wrong figures for an empty
// file.
std::string Encode(std::u16string_view text, unsigned codePage) {
    IcuEncodingService icu;
    auto bytes = icu.Convert(Utf16ToLittleEndianBytes(text), 1200, codePage);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Japanese prose with two pairs of near-duplicates, one sentence a line.
const std::u16string Sample =
    u"新しい図書館は駅の北口から歩いて五分のところにあります。\n"
    u"開館時間は平日が午前九時から午後八時まで、週末は午後五時までです。\n"
    u"新しい図書館は駅の北口から歩いて五分の場所にあります。\n"
    u"館内では飲み物の持ち込みが禁止されていますので、ご注意ください。\n"
    u"開館時間は平日が午前九時から午後八時まで、土日は午後五時までです。\n"
    u"貸出カードは窓口で身分証明書を見せればすぐに作れます。\n";

// The input differs only in its bytes, so one pair of expected files serves all cases; this covers
// detection, decoding and line ends together.
TEST(AnalyzeCommand, EveryEncodingAndLineEndGivesTheSameResults) {
    std::u16string crlf;
    for (char16_t c : Sample) {
        if (c == u'\n') crlf += u'\r';
        crlf += c;
    }
    struct EncodingCase {
        const char* what;
        std::string bytes;
    };
    // Encode is given no request for a byte order mark, so the cases that need one put its bytes
    // in front by hand, except UTF-16LE, where the helper's flag does it.
    const EncodingCase cases[] = {
        {"UTF-8", Encode(Sample, 65001)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + Encode(Sample, 65001)},
        {"UTF-16LE with mark", Utf16LeBytes(Sample, true)},
        {"UTF-16BE with mark", "\xFE\xFF" + Encode(Sample, 1201)},
        {"Shift_JIS", Encode(Sample, 932)},
        {"EUC-JP", Encode(Sample, 51932)},
        {"ISO-2022-JP", Encode(Sample, 50220)},
        {"Shift_JIS, CR LF", Encode(crlf, 932)},
        {"UTF-8, CR LF", Encode(crlf, 65001)},
    };
    const std::string expectedSimilar = Utf16LeBytes(
        u"新しい図書館は駅の北口から歩いて五分のところにあります。\n"
        u"新しい図書館は駅の北口から歩いて五分の場所にあります。\n\n"
        u"開館時間は平日が午前九時から午後八時まで、週末は午後五時までです。\n"
        u"開館時間は平日が午前九時から午後八時まで、土日は午後五時までです。\n\n",
        true);
    const std::string expectedUnique = Utf16LeBytes(
        u"館内では飲み物の持ち込みが禁止されていますので、ご注意ください。\n"
        u"貸出カードは窓口で身分証明書を見せればすぐに作れます。\n",
        true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        const auto input = directory / "library.txt";
        WriteBytes(input, c.bytes);
        const auto result = RunCli({"analyze", "--json", input.string()});
        EXPECT_EQ(result.status, 0) << result.err;
        // The whole line is compared as text, which also fixes the order of the keys and the
        // absence of spaces, and shows that a UTF-8 name brings no extra keys for its bytes.
        EXPECT_EQ(result.out, "{\"path\":\"" + input.string() +
                                  "\",\"sentences\":6,\"similar\":4,\"unique\":2,\"sim_file\":\"" +
                                  (directory / "library.sim.txt").string() + "\",\"uni_file\":\"" +
                                  (directory / "library.uni.txt").string() + "\"}\n");
        EXPECT_EQ(ReadBytes(directory / "library.sim.txt"), expectedSimilar);
        EXPECT_EQ(ReadBytes(directory / "library.uni.txt"), expectedUnique);
    }
}

// The shares are parts of all six sentences: 4 / 6 is 66.7 % and 2 / 6 is 33.3 %. The spaces
// before the figures belong to the expected text, so a change of the padding fails here.
TEST(AnalyzeCommand, HumanOutputShowsTheFourFigures) {
    TemporaryDirectory directory;
    WriteBytes(directory / "a.txt", Encode(Sample, 65001));
    const auto result = RunCli({"analyze", (directory / "a.txt").string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("類似文：   4 (66.7%)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("非類似文： 2 (33.3%)"), std::string::npos) << result.out;
}

TEST(AnalyzeCommand, FailuresAreReportedAndTheRestIsAnalysed) {
    TemporaryDirectory directory;
    WriteBytes(directory / "good.txt", Encode(Sample, 65001));
    // A directory that already bears the name of the result file makes writing it fail, while
    // blocked.txt itself can still be read. The test thus meets one failure on input and one on
    // output.
    std::filesystem::create_directory(directory / "blocked.sim.txt");
    WriteBytes(directory / "blocked.txt", Encode(Sample, 65001));
    const auto result = RunCli({"analyze", "--json", (directory / "missing.txt").string(),
                             (directory / "blocked.txt").string(), (directory / "good.txt").string()});
    // One failed file is enough for status 1, even though the last file was analysed in full.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("missing.txt を開けませんでした。"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("blocked.sim.txt"), std::string::npos) << result.err;
    // Only the good file reaches standard output.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    EXPECT_NE(result.out.find("good.txt"), std::string::npos);
}

// JSON holds Unicode text, a file name holds bytes: the text shows what it can, and the bytes
// are told beside it whenever the name is not UTF-8.
TEST(AnalyzeCommand, JsonTellsTheBytesOfNamesThatAreNotUtf8) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown;    // "path" minus the directory
        std::string escaped;  // "path_bytes" minus the directory
    };
    // A byte that is not valid UTF-8 becomes U+FFFD in the shown name and %XX in the escaped one.
    // In the Shift_JIS name the second bytes 65, 58 and 67 are ASCII, so they appear as e, X and
    // g. The percent sign itself is written %25, which keeps the escaped form reversible.
    const Case cases[] = {
        {"Latin-1", "caf\xE9.txt", "caf\uFFFD.txt", "caf%E9.txt"},
        {"Shift_JIS", "\x83\x65\x83\x58\x83\x67 100%.txt", "\uFFFDe\uFFFDX\uFFFDg 100%.txt",
         "%83e%83X%83g 100%25.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        // Paths are joined as plain strings, so that the bytes of the name reach the file system
        // and the command unchanged.
        const std::string prefix = directory.Path().string() + "/";
        const std::string input = prefix + c.name;
        WriteBytes(input, Encode(Sample, 65001));
        const auto result = RunCli({"analyze", "--json", input});
        EXPECT_EQ(result.status, 0) << result.err;
        ASSERT_TRUE(nlohmann::json::accept(result.out)) << result.out;
        const auto line = nlohmann::json::parse(result.out);
        EXPECT_EQ(line["path"], prefix + c.shown);
        EXPECT_EQ(line["path_bytes"], prefix + c.escaped);
        // Taking off the four characters of ".txt" leaves the stem to which the result names are
        // added; for the first case that is caf%E9, giving caf%E9.sim.txt.
        const std::string stem = c.escaped.substr(0, c.escaped.size() - 4);
        EXPECT_EQ(line["sim_file_bytes"], prefix + stem + ".sim.txt");
        EXPECT_EQ(line["uni_file_bytes"], prefix + stem + ".uni.txt");
        EXPECT_EQ(line["sentences"], 6);
        const std::string nameStem = c.name.substr(0, c.name.size() - 4);
        // Opens the result under the original bytes, which shows that the replacement characters
        // are used for display only and not for the name on disk. The two bytes are the UTF-16LE
        // mark.
        EXPECT_EQ(ReadBytes(prefix + nameStem + ".sim.txt").substr(0, 2), "\xFF\xFE");
    }
}

TEST(AnalyzeCommand, EnglishModeWritesTheSegmentationDump) {
    TemporaryDirectory directory;
    WriteBytes(directory / "en.txt", "The first line is here\nThe first line is there\n");
    // The directory "dump" does not exist yet, so the command has to create it before it can write
    // the file.
    const auto dump = directory / "dump" / "segmented.txt";
    const auto result = RunCli({"analyze", "--lang", "en", "--segmentation-dump", dump.string(),
                             (directory / "en.txt").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(dump).substr(0, 2), "\xFF\xFE");
}

// Questions and exclamations end sentences only in natural mode; the setting [analysis] split
// chooses the mode when --split does not, and an unknown value in it stops the command.
TEST(AnalyzeCommand, SplitModeFromOptionAndSetting) {
    TemporaryDirectory directory;
    const auto input = directory / "en.txt";
    WriteBytes(input, "Is it raining? Yes, it is! Is it raining? No.\n");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because the pointer from getenv may no longer be valid after setenv. An
    // empty optional records that the variable was not set, which differs from being set to an
    // empty string.
    const std::optional<std::string> restore = oldConfig ? std::optional<std::string>(oldConfig) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", (directory / "config").c_str(), 1);
    const auto dump = (directory / "dump.txt").string();
    struct SplitCase {
        const char* setting;  // nullptr: no settings file
        std::vector<std::string> options;
        int status;
        // The expected number of sentences; -1 marks the cases that stop before any result, where
        // there is no JSON to parse.
        int sentences;
    };
    // Without an option or a setting the text is one sentence, as only its last full stop counts;
    // natural mode finds four. The option wins over the setting, even over an unknown value there.
    // An unknown value is status 1 when it comes from the settings but 2 when it comes from the
    // command line.
    const SplitCase cases[] = {
        {nullptr, {}, 0, 1},
        {nullptr, {"--split", "natural"}, 0, 4},
        {nullptr, {"--split", "classic"}, 0, 1},
        {"natural", {}, 0, 4},
        {"natural", {"--split", "classic"}, 0, 1},
        {"sentences", {}, 1, -1},
        {"sentences", {"--split", "natural"}, 0, 4},
        {nullptr, {"--split", "reader"}, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "no setting") + " " + (c.options.empty() ? "" : c.options[1]));
        // Clears what the case before wrote, so that a case with nullptr really runs without a
        // settings file.
        std::filesystem::remove_all(directory / "config");
        if (c.setting) {
            std::filesystem::create_directories(directory / "config" / "kelvora");
            WriteBytes(directory / "config" / "kelvora" / "kelvora.ini",
                       std::string("[analysis]\nsplit = ") + c.setting + "\n");
        }
        std::vector<std::string> arguments = {"analyze", "--json", "--lang", "en", "--segmentation-dump", dump};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(input.string());
        const auto result = RunCli(arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 1) {
            EXPECT_NE(result.err.find("\"sentences\" is neither classic nor natural"), std::string::npos);
        }
        if (c.sentences < 0) continue;
        const auto line = nlohmann::json::parse(result.out);
        EXPECT_EQ(line["sentences"], c.sentences);
        // Natural mode meets "Is it raining?" twice, and these two make up the similar sentences.
        if (c.sentences == 4) {
            EXPECT_EQ(line["similar"], 2);
        }
    }
    // Japanese: classic mode sets the quotation apart, natural mode keeps it in its sentence.
    const auto japanese = directory / "ja.txt";
    // Classic mode cuts around the quotation and gives four pieces: the words before it, the
    // quotation, the words after it and the second sentence. The last case of the table left no
    // settings file, and --split is given here anyway.
    WriteBytes(japanese, "彼は「はい」と言った。次の文。\n");
    for (const auto& [mode, sentences] : {std::pair{"classic", 4}, std::pair{"natural", 2}}) {
        const auto result = RunCli({"analyze", "--json", "--split", mode, japanese.string()});
        EXPECT_EQ(nlohmann::json::parse(result.out)["sentences"], sentences) << mode;
    }
    // The environment belongs to the whole process, so later tests would otherwise look for
    // settings in a directory that is gone.
    if (restore) {
        ::setenv("XDG_CONFIG_HOME", restore->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

TEST(AnalyzeCommand, UsageErrorsExitWithTwo) {
    // The empty list runs the program name alone. The file x.txt is never created: the bad
    // language has to be reported as a usage error, not as a file that cannot be opened.
    const std::vector<std::vector<std::string>> usages = {
        {}, {"analyze"}, {"analyze", "--lang", "fr", "x.txt"}, {"no-such-command"}};
    for (const auto& usage : usages) {
        EXPECT_EQ(RunCli(usage).status, 2);
    }
    EXPECT_EQ(RunCli({"--help"}).status, 0);
    EXPECT_EQ(RunCli({"--version"}).status, 0);
}

TEST(AnalyzeCommand, ThresholdFromTheCommandLineOrTheSettings) {
    TemporaryDirectory directory;
    const auto input = (directory / "a.txt").string();
    WriteBytes(input, Encode(Sample, 65001));
    // One value for each way to be wrong: 0 and 1.5 lie outside the range, "abc" is no number, and
    // "0.8.1" starts like one but has text left over. The upper end, 1, is accepted below.
    for (const char* bad : {"0", "1.5", "abc", "0.8.1"}) {
        SCOPED_TRACE(bad);
        const auto result = RunCli({"analyze", "--threshold", bad, input});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("--threshold"), std::string::npos) << result.err;
    }
    // At 1 only equal sentences would match, and the sample has no two alike. At 0.5 the figures
    // stay as they are by default, so the two single sentences are less than half alike to any
    // other.
    EXPECT_NE(RunCli({"analyze", "--threshold", "1", input}).out.find("類似文：   0 (0.0%)"), std::string::npos);
    EXPECT_NE(RunCli({"analyze", "--threshold", "0.5", input}).out.find("類似文：   4 (66.7%)"), std::string::npos);

    // [analysis] threshold in kelvora.ini; the command line wins over it.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", directory.Path().c_str(), 1);
    std::filesystem::create_directories(directory / "kelvora");
    WriteBytes(directory / "kelvora" / "kelvora.ini", "[analysis]\nthreshold = 1\n");
    // Both runs happen while the variable points at the test's directory; their output is kept and
    // checked only after the old value is back. The setting of 1 leaves no similar sentences,
    // whereas 0.8 from the command line finds all four again.
    const auto fromSettings = RunCli({"analyze", input});
    const auto overridden = RunCli({"analyze", "--threshold", "0.8", input});
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_NE(fromSettings.out.find("類似文：   0 (0.0%)"), std::string::npos) << fromSettings.out;
    EXPECT_NE(overridden.out.find("類似文：   4 (66.7%)"), std::string::npos) << overridden.out;
}

TEST(AnalyzeCommand, FoldersSkipResultFilesAndEndWithATotal) {
    TemporaryDirectory directory;
    std::filesystem::create_directories(directory / "sub");
    WriteBytes(directory / "a.txt", Encode(Sample, 65001));
    WriteBytes(directory / "sub" / "b.txt", Encode(Sample, 932));
    WriteBytes(directory / "notes.md", "# not included\n");
    // The pattern *.txt shuts out notes.md, but it would also match a.sim.txt and a.uni.txt, so
    // those have to be recognised as results by other means.
    const std::vector<std::string> walk = {"analyze", "--json", "--report", "--recursive", "--include", "*.txt",
                                           directory.Path().string()};
    for (int run = 0; run < 2; ++run) {
        // The second run finds the first one's result files and reports beside the inputs.
        SCOPED_TRACE(run);
        const auto result = RunCli(walk);
        EXPECT_EQ(result.status, 0) << result.err;
        std::istringstream lines(result.out);
        std::vector<nlohmann::json> objects;
        for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
        // One object for each of the two files and a last one with the total. Had the second run
        // taken up result files as input, there would be more.
        ASSERT_EQ(objects.size(), 3u) << result.out;
        EXPECT_EQ(objects[0]["path"], (directory / "a.txt").string());
        EXPECT_EQ(objects[1]["path"], (directory / "sub" / "b.txt").string());
        EXPECT_EQ(objects[0]["report_file"], (directory / "a.report.html").string());
        EXPECT_EQ(objects[2]["files"], 2);
        EXPECT_EQ(objects[2]["failed"], 0);
        // Six sentences from each file; b.txt is in Shift_JIS, so the encoding is found for each
        // file separately.
        EXPECT_EQ(objects[2]["sentences"], 12);
    }
    EXPECT_EQ(ReadBytes(directory / "a.report.html").rfind("<!DOCTYPE html>", 0), 0u);
    // Without --recursive only the folder's own files; a total line ends the human output.
    const auto flat = RunCli({"analyze", "--include", "*.txt", directory.Path().string()});
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_EQ(flat.out.find("b.txt"), std::string::npos) << flat.out;
    // The folder now also holds the results of the earlier runs, yet one file is counted: they are
    // skipped without --recursive too. A folder gets a total line even when it yields a single
    // file.
    EXPECT_NE(flat.out.find("合計: 1 files (0 failed), 6 sentences, 4 similar, 2 unique"), std::string::npos) << flat.out;
}

TEST(AnalyzeCommand, AcrossWritesOneResultForAllFiles) {
    TemporaryDirectory directory;
    // Three lines each: every near-duplicate pair has one sentence in each file.
    const std::size_t cut = Sample.find(u'\n', Sample.find(u'\n', Sample.find(u'\n') + 1) + 1) + 1;
    // The cut lies just behind the third line end, so a.txt gets sentences 1 to 3 and b.txt gets 4
    // to 6. Sentence 2 has its partner, sentence 5, in the other file, so analysing each file
    // alone would find only two similar sentences instead of four.
    WriteBytes(directory / "a.txt", Encode(Sample.substr(0, cut), 65001));
    WriteBytes(directory / "b.txt", Encode(Sample.substr(cut), 65001));
    const auto name = (directory / "all.txt").string();
    // Each of the two options without the other ends in a usage error.
    EXPECT_EQ(RunCli({"analyze", "--across", (directory / "a.txt").string()}).status, 2);
    EXPECT_EQ(RunCli({"analyze", "--output", name, (directory / "a.txt").string()}).status, 2);
    const auto result = RunCli({"analyze", "--across", "--output", name, (directory / "a.txt").string(),
                                (directory / "b.txt").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("類似文：   4 (66.7%)"), std::string::npos) << result.out;
    // The name all.txt only supplies the stem: the command writes all.sim.txt, and no result
    // appears beside the single inputs.
    EXPECT_EQ(ReadBytes(directory / "all.sim.txt").substr(0, 2), "\xFF\xFE");
    EXPECT_FALSE(std::filesystem::exists(directory / "a.sim.txt"));
}

// Covers both ways to a code page: sjis.txt has no mark and is judged by its bytes, while
// marked.txt holds a single letter behind a mark.
TEST(DetectCommand, ShowsCodePageMarkAndCandidates) {
    TemporaryDirectory directory;
    WriteBytes(directory / "sjis.txt", Encode(Sample, 932));
    WriteBytes(directory / "marked.txt", Utf16LeBytes(u"x", true));
    auto result = RunCli({"detect", (directory / "sjis.txt").string(), (directory / "marked.txt").string()});
    EXPECT_EQ(result.status, 0);
    // The search text runs across the line break, which ties the answer about the mark to the code
    // page of the same file.
    EXPECT_NE(result.out.find("code page: 932\n  byte order mark: no"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Shift_JIS (code page 932"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("code page: 1200\n  byte order mark: yes"), std::string::npos) << result.out;
    EXPECT_EQ(RunCli({"detect", (directory / "none.txt").string()}).status, 1);
}

}  // namespace
}  // namespace kelvora
