// The text-utility subcommands as a user meets them: arguments in, text and exit status out.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CliSupport.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/util/UtilTestSupport.h"
#include "textfile/TextFile.h"
#include "util/ReplacementDictionary.h"

namespace kelvora::cli {
namespace {

using kelvora::testing::TemporaryDirectory;
using kelvora::testing::Utf16LeBytes;

// Piped text is converted line by line, and the line ends are made uniform. CRLF comes out as a
// plain \n, a blank line stays blank, and a last line without an end gets one. Kanji are left out,
// so "かな漢字" gives only "kana".
TEST(RomajiCommand, ConvertsArgumentAndStandardInput) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string out;
    };
    // The small っ doubles the consonant after it, as がっこう to "gakkou" shows, but only within its
    // line. In "かっ\nた" the mark is dropped at the line end, giving "ka" and "ta" rather than
    // "tta".
    const Case cases[] = {
        {"argument", {"romaji", "きょうと"}, "", "kyouto\n"},
        {"standard input by line", {"romaji"}, "らーめん\r\nがっこう\n\nかな漢字", "raamen\ngakkou\n\nkana\n"},
        {"dash", {"romaji", "-"}, "しんぶん\n", "sinbun\n"},
        {"marks end with the line", {"romaji"}, "かっ\nた\n", "ka\nta\n"},
        {"byte order mark skipped", {"romaji"}, "\xEF\xBB\xBF" "あ", "a\n"},
    };
    for (const auto& c : cases) {
        // The checks in the loop are EXPECTs, so a failing case does not stop the ones after it,
        // and the trace tells which case a failure belongs to.
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunCli(c.arguments, c.input);
        EXPECT_EQ(outcome.status, ExitSuccess) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
    }
}

// The command takes UTF-8 alone and does not detect other encodings, though sniff and dict do. The
// byte 0xFF occurs in no valid UTF-8 text, so the piped input must be refused before a single
// character is printed.
TEST(RomajiCommand, RefusesInvalidUtf8) {
    const Outcome piped = RunCli({"romaji"}, "\xFF\xFE\x42\x30");
    EXPECT_EQ(piped.status, ExitFailure);
    EXPECT_TRUE(Contains(piped.err, "standard input: not valid UTF-8")) << piped.err;
    EXPECT_EQ(piped.out, "");
    // 0xE3 opens a sequence of three bytes and only one more follows, so the argument ends in the
    // middle of a character.
    const Outcome argument = RunCli({"romaji", "\xE3\x81"});
    EXPECT_EQ(argument.status, ExitFailure);
}

TEST(UtilityCommands, HelpAndUsage) {
    for (const char* command : {"romaji", "sniff", "dict", "files"}) {
        SCOPED_TRACE(command);
        const Outcome help = RunCli({command, "--help"});
        EXPECT_EQ(help.status, ExitSuccess);
        // The std::string is needed here: a literal and a const char* cannot be joined with +.
        EXPECT_TRUE(Contains(help.out, "Usage: kelvora-cli " + std::string(command))) << help.out;
        EXPECT_TRUE(Contains(help.out, "Example: ")) << help.out;
    }
    // An action of dict has a help text of its own, which must show the options of that action.
    const Outcome actionHelp = RunCli({"dict", "count", "--help"});
    EXPECT_EQ(actionHelp.status, ExitSuccess);
    EXPECT_TRUE(Contains(actionHelp.out, "--dict")) << actionHelp.out;

    // Each list breaks one rule of the command line and has to be turned down as ExitUsage, not as
    // ExitFailure. The files named here do not exist in the test, so a command that opened them
    // before checking its arguments would give the wrong status.
    const std::vector<std::string> usageErrors[] = {
        {"sniff"},                                   // no file
        {"files"},                                   // no path list
        {"dict"},                                    // no action
        {"dict", "apply", "text.txt"},               // no --dict
        {"dict", "list", "-d", "x.dic", "--sort", "length"},
        {"dict", "save", "-d", "x.dic"},             // no OUT
        {"dict", "save", "-d", "x.dic", "-"},        // save writes a file, not standard output
        {"romaji", "--frobnicate"},
    };
    for (const auto& arguments : usageErrors) {
        // The last argument labels the case because several lists begin with the same "dict". No
        // list here is empty, so back() is valid.
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(RunCli(arguments).status, ExitUsage);
    }
}

// Every line on standard error names the program, whatever failed: usage, files, messages.
TEST(UtilityCommands, ErrorLinesStartWithTheProgramName) {
    const Outcome unknown = RunCli({"bogus", "file.txt"});
    EXPECT_EQ(unknown.status, ExitUsage);
    EXPECT_TRUE(Contains(unknown.err, "kelvora-cli: unknown subcommand 'bogus'")) << unknown.err;

    // The path lies in a fresh directory where nothing is written, so the file is sure to be
    // missing.
    TemporaryDirectory directory;
    const std::string missing = (directory.Path() / "missing.txt").string();
    // The failures come from different layers: choice of subcommand, option parsing, file access,
    // analysis and text decoding. Each has its own route to standard error, and the prefix must be
    // there on all of them.
    const std::vector<std::string> failures[] = {
        {"bogus"},
        {},                                     // no subcommand
        {"romaji", "--frobnicate"},
        {"sniff", missing},
        {"analyze", missing},                   // the analysis's own Japanese message
        {"analyze", "--lang", "xx", missing},
        {"romaji", "\xE3\x81"},
    };
    for (const auto& arguments : failures) {
        // One of the lists is empty, and front() on an empty vector is undefined, hence the check.
        SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.front());
        const Outcome outcome = RunCli(arguments);
        // Usage errors and file errors end with different statuses, so the loop asks only that the
        // status is not success.
        EXPECT_NE(outcome.status, ExitSuccess);
        // With nothing on standard error the loop below would run zero times and pass, so an empty
        // text has to fail here.
        ASSERT_FALSE(outcome.err.empty());
        std::istringstream lines(outcome.err);
        // rfind with position 0 tries a match at the start of the line only, so the result is 0
        // for a line with the prefix and npos for one without it.
        for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("kelvora-cli: ", 0), 0u) << line;
    }
}

// Base for the commands that work on files. GoogleTest builds a new fixture object for each test,
// so every test has its own directory_ and files of the same name do not meet.
class CommandFilesTest : public ::testing::Test {
protected:
    // Writes the bytes as given and returns the full path as a string, ready to be put on a
    // command line.
    std::string Write(const std::string& name, const std::string& bytes) { return directory_.Write(name, bytes).string(); }
    // Only composes the path and creates nothing, so it also serves for files that must be missing
    // and for output files.
    std::string PathOf(const std::string& name) const { return (directory_.Path() / name).string(); }

    TemporaryDirectory directory_;
};

// Output is one line per file in the order of the arguments. All bytes of jis.txt are below 0x80,
// so only its escape sequences set it apart from US-ASCII, and they have to be looked at before
// the text is taken for plain ASCII.
TEST_F(CommandFilesTest, SniffPrintsCodePageAndNamePerFile) {
    const std::string shiftJis = Write("sjis.txt", "\x93\xFA\x96\x7B\x8C\xEA\x82\xC5\x82\xB7");
    const std::string ascii = Write("ascii.txt", "plain text\n");
    const std::string jis = Write("jis.txt", "\x1B$B$3$s\x1B(B");
    const Outcome outcome = RunCli({"sniff", shiftJis, ascii, jis});
    EXPECT_EQ(outcome.status, ExitSuccess) << outcome.err;
    EXPECT_EQ(outcome.out, shiftJis + ": 932 Shift_JIS\n" + ascii + ": 20127 US-ASCII\n" + jis + ": 50220 ISO-2022-JP\n");

    // Standard input has no file name, so its line starts with the "-" that asked for it.
    const Outcome piped = RunCli({"sniff", "-"}, "\xC6\xFC\xCB\xDC\xB8\xEC");
    EXPECT_EQ(piped.out, "-: 51932 EUC-JP\n");
}

// The good file stands last on purpose: its line appears only if the command goes on after both
// errors. The status still has to report that something failed.
TEST_F(CommandFilesTest, SniffReportsBadFilesAndGoesOn) {
    const std::string ascii = Write("ascii.txt", "abc");
    const Outcome outcome = RunCli({"sniff", PathOf("missing.txt"), directory_.Path().string(), ascii});
    EXPECT_EQ(outcome.status, ExitFailure);
    EXPECT_TRUE(Contains(outcome.err, PathOf("missing.txt") + ": No such file or directory")) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, directory_.Path().string() + ": Is a directory")) << outcome.err;
    EXPECT_EQ(outcome.out, ascii + ": 20127 US-ASCII\n");
}

// Adds two dictionaries and a text to the file helpers. The overlaps matter: "dog" is in both
// dictionaries with different values, and "cat" is the beginning of "cats", so merging and the
// choice between short and long keys both show in the results.
class DictCommandTest : public CommandFilesTest {
protected:
    void SetUp() override {
        words_ = Write("words.dic", Utf16LeBytes(u"cat\t猫\ndog\t犬\ncats\t猫たち\n"));
        more_ = Write("more.dic", Utf16LeBytes(u"dog\tいぬ\nbird\t鳥"));  // the last line has no line end
        // UTF-16BE with its mark: the text is read in whatever encoding it has.
        std::string bigEndian = "\xFE\xFF";
        // Each code unit gives its high byte first and then its low byte. The text is ASCII, so
        // every high byte is zero; the std::string carries these zeros along because it knows its
        // length.
        for (char16_t unit : std::u16string(u"the cat, the dog and a bird. cats cat's catalog\n")) {
            bigEndian.push_back(static_cast<char>(unit >> 8));
            bigEndian.push_back(static_cast<char>(unit & 0xFF));
        }
        text_ = Write("text.txt", bigEndian);
    }

    // These are the paths of the files, not their contents.
    std::string words_, more_, text_;
};

// Loading a second dictionary adds to the first: the two values of "dog" are joined as "犬; いぬ".
// apply prefers the longer key, so "cats" becomes 猫たち, and it also replaces inside words, so
// "catalog" becomes 猫alog. count is stricter: apply puts 猫 for "cat" three times in this text,
// while count reports it once.
TEST_F(DictCommandTest, ActionsOverLoadedDictionaries) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string out;
    };
    // Sorting by value compares the character codes: 犬 is U+72AC and 猫 is U+732B, so dog comes
    // first, and 猫 comes before 猫たち because it is its beginning.
    const Case cases[] = {
        {"apply", {"dict", "apply", "--dict", words_, "-d", more_, text_}, "",
         "the 猫, the 犬; いぬ and a 鳥. 猫たち 猫's 猫alog\n"},
        {"annotate from standard input", {"dict", "annotate", "-d", words_}, "a cat\n", "a cat[猫]\n"},
        // "cat," is no word (a comma may not follow one); equal counts come in key order.
        {"count", {"dict", "count", "-d", words_, text_}, "", "cat\t1\ncats\t1\ndog\t1\n"},
        {"list in trie order", {"dict", "list", "-d", words_, "-d", more_}, "",
         "bird\t鳥\ndog\t犬; いぬ\ncat\t猫\ncats\t猫たち\n"},  // siblings before children
        {"list by key", {"dict", "list", "-d", words_, "--sort", "key"}, "", "cat\t猫\ncats\t猫たち\ndog\t犬\n"},
        {"list by value", {"dict", "list", "-d", words_, "--sort", "value"}, "", "dog\t犬\ncat\t猫\ncats\t猫たち\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunCli(c.arguments, c.input);
        EXPECT_EQ(outcome.status, ExitSuccess) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
        // Success is silent on standard error. This covers more.dic too, whose unended last line
        // must load without a complaint.
        EXPECT_EQ(outcome.err, "");
    }
}

// The saved file is checked by loading it again, not by its bytes. A dictionary without a byte
// order mark is refused, so a successful load also shows that save wrote one.
TEST_F(DictCommandTest, SaveWritesADictionaryThatLoadsBack) {
    const std::string merged = PathOf("merged.dic");
    const Outcome outcome = RunCli({"dict", "save", "-d", words_, "-d", more_, "--sort", "key", merged});
    // Without the merged file the listing below could only fail as well, so the test stops here.
    ASSERT_EQ(outcome.status, ExitSuccess) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    const Outcome listed = RunCli({"dict", "list", "-d", merged, "--sort", "key"});
    EXPECT_EQ(listed.out, "bird\t鳥\ncat\t猫\ncats\t猫たち\ndog\t犬; いぬ\n");

    // The parent directories do not exist and save does not create them. The message has to name
    // the file that could not be written.
    const Outcome unwritable = RunCli({"dict", "save", "-d", words_, PathOf("no/such/dir/out.dic")});
    EXPECT_EQ(unwritable.status, ExitFailure);
    EXPECT_TRUE(Contains(unwritable.err, "out.dic")) << unwritable.err;
}

// Any bad dictionary or text fails the whole command, even when the other inputs are good: in the
// case without a mark, words_ is loaded properly and still nothing is listed.
TEST_F(DictCommandTest, BadInputFailsClearly) {
    const std::string noMark = Write("nomark.dic", "cat\tneko\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string message;
    };
    // In the last case "cat " is valid and a dictionary word, but 0xC0 occurs in no valid UTF-8.
    // Nothing of it may be printed, so the input has to be checked to its end before any output.
    const Case cases[] = {
        {"missing dictionary", {"dict", "apply", "-d", PathOf("nope.dic"), text_}, "",
         "辞書ファイル " + PathOf("nope.dic") + " を開けませんでした。"},
        {"dictionary without mark", {"dict", "list", "-d", words_, "-d", noMark}, "", "BOM付きUTF16LEで保存し直してください。"},
        {"dictionary is a directory", {"dict", "list", "-d", directory_.Path().string()}, "", "を開けませんでした。"},
        {"missing text", {"dict", "apply", "-d", words_, PathOf("nope.txt")}, "",
         PathOf("nope.txt") + ": No such file or directory"},
        {"directory as text", {"dict", "count", "-d", words_, directory_.Path().string()}, "", "Is a directory"},
        {"invalid UTF-8 on standard input", {"dict", "apply", "-d", words_, "-"}, "cat \xC0\xAF", "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunCli(c.arguments, c.input);
        EXPECT_EQ(outcome.status, ExitFailure);
        EXPECT_TRUE(Contains(outcome.err, c.message)) << outcome.err;
        EXPECT_EQ(outcome.out, "");  // nothing half-done on standard output
    }
}

class FilesCommandTest : public CommandFilesTest {
protected:
    // The tree is chosen for the masks: B.TXT differs from a.txt in case, docs is a directory that
    // does not match *.txt, and sub.txt is a directory that does.
    void SetUp() override {
        for (const char* file : {"a.txt", "B.TXT", "c.doc", "docs/d.txt", "sub.txt/e.txt"}) Write(std::string("root/") + file, "x");
        root_ = PathOf("root");
    }
    std::string root_;
};

TEST_F(FilesCommandTest, ListsFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> lines;  // sorted unless --relative sorts itself
    };
    // One single argument holding two paths, each in double quotes; the command takes it apart
    // itself, with no shell involved.
    const std::string quoted = "\"" + root_ + "/a.txt\" \"" + root_ + "/c.doc\"";
    // Masks ignore case, so *.txt finds B.TXT and *.TXT finds a.txt. In a recursive walk the mask
    // holds for directory names too: sub.txt is entered, but docs is not, which is why docs/d.txt
    // is absent there. --relative cuts off the root and keeps the slash after it.
    const Case cases[] = {
        {"one directory", {"files", root_}, {root_ + "/B.TXT", root_ + "/a.txt", root_ + "/c.doc"}},
        {"recursive with mask", {"files", root_, "-r", "--mask", "*.txt"},
         {root_ + "/B.TXT", root_ + "/a.txt", root_ + "/sub.txt/e.txt"}},
        {"relative", {"files", root_, "--relative", "--recurse"}, {"/B.TXT", "/a.txt", "/c.doc", "/docs/d.txt", "/sub.txt/e.txt"}},
        {"quoted path list", {"files", quoted}, {root_ + "/a.txt", root_ + "/c.doc"}},
        {"quoted path list with mask", {"files", quoted, "-m", "*.TXT"}, {root_ + "/a.txt"}},
        {"two path lists", {"files", root_ + "/docs", root_ + "/c.doc"}, {root_ + "/c.doc", root_ + "/docs/d.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.status, ExitSuccess) << outcome.err;
        std::vector<std::string> lines;
        std::istringstream out(outcome.out);
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        // The order in which a directory yields its entries is not fixed, so the lines are sorted
        // before comparing. Capitals sort before small letters, hence B.TXT ahead of a.txt in the
        // table.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(FilesCommandTest, NulSeparatedAndFailures) {
    const Outcome nul = RunCli({"files", root_ + "/docs", "-0"});
    // The zero byte ends each path, even a single one. It is built with a count because the
    // literal "\0" would turn into an empty string.
    EXPECT_EQ(nul.out, root_ + "/docs/d.txt" + std::string(1, '\0'));

    const Outcome missing = RunCli({"files", root_ + "/a.txt", PathOf("nope")});
    EXPECT_EQ(missing.status, ExitFailure);
    EXPECT_TRUE(Contains(missing.err, PathOf("nope") + ": No such file or directory")) << missing.err;
    EXPECT_EQ(missing.out, root_ + "/a.txt\n");  // what exists is still listed

    // --relative needs exactly one directory to be relative to, so two roots are a usage error,
    // and so is a single file.
    EXPECT_EQ(RunCli({"files", root_, root_ + "/docs", "--relative"}).status, ExitUsage);
    EXPECT_EQ(RunCli({"files", root_ + "/a.txt", "--relative"}).status, ExitUsage);
}

// Names in Shift_JIS or Latin-1 are printed as the bytes they are, so that each names its file.
TEST_F(FilesCommandTest, NamesThatAreNotUtf8ArePrintedAsTheirBytes) {
    // 0xE9 would have to be followed by continuation bytes in UTF-8, but a full stop comes next,
    // so the name is not valid UTF-8.
    const std::string latin1 = "caf\xE9.txt";
    const std::string shiftJis = "\x83\x65\x83\x58\x83\x67";  // テスト, a directory
    Write("odd/" + latin1, "x");
    Write("odd/" + shiftJis + "/inner.txt", "x");
    const std::string odd = PathOf("odd");

    const Outcome listed = RunCli({"files", odd, "-r", "-0"});
    EXPECT_EQ(listed.status, ExitSuccess) << listed.err;
    std::vector<std::string> paths;
    std::istringstream out(listed.out);
    for (std::string path; std::getline(out, path, '\0');) paths.push_back(path);
    std::sort(paths.begin(), paths.end());
    // std::string compares bytes as unsigned values, so "caf" sorts before the name that starts
    // with 0x83.
    EXPECT_EQ(paths, (std::vector<std::string>{odd + "/" + latin1, odd + "/" + shiftJis + "/inner.txt"}));

    // Not-UTF-8 bytes on the command line too: a directory to walk, a listed file, a mask.
    const Outcome relative = RunCli({"files", odd + "/" + shiftJis, "--relative"});
    EXPECT_EQ(relative.out, "/inner.txt\n");
    // In a quoted list a file stands for itself and a directory for the files in it. The output is
    // compared unsorted here, so it must follow the order of the list.
    const Outcome quoted = RunCli({"files", "\"" + odd + "/" + latin1 + "\" \"" + odd + "/" + shiftJis + "\""});
    EXPECT_EQ(quoted.status, ExitSuccess) << quoted.err;
    EXPECT_EQ(quoted.out, odd + "/" + latin1 + "\n" + odd + "/" + shiftJis + "/inner.txt\n");
    // The mask is matched against the raw bytes of the names; a conversion to UTF-8 on either side
    // would lose the 0xE9.
    const Outcome masked = RunCli({"files", odd, "-r", "-m", "*\xE9.txt"});
    EXPECT_EQ(masked.out, odd + "/" + latin1 + "\n");
}

// The built program itself, through a shell pipe: standard streams and exit status as a user sees them.
TEST(CliProgram, PipesThroughStandardStreams) {
    struct Case {
        std::string command;
        std::string out;
        int status;
    };
    // A std::string, so that the literals below can be joined to it with +. The commands put the
    // path in single quotes so that the shell keeps a path with spaces in one piece.
    const std::string program = KELVORA_CLI_PATH;
    // The status of a shell pipeline is that of its last command, so printf does not hide the
    // program's own. Writing to /dev/full fails as on a full disk. The numbers are written out
    // because they are what a calling script sees.
    const Case cases[] = {
        {"printf 'きょうと\\n' | '" + program + "' romaji", "kyouto\n", 0},
        {"printf '\\377' | '" + program + "' romaji 2>/dev/null", "", 1},
        {"'" + program + "' sniff 2>/dev/null", "", 2},
        {"'" + program + "' romaji かな >/dev/full 2>/dev/null", "", 1},  // a write error is no success
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        FILE* pipe = ::popen(c.command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[256];
        // Reads until the program closes its output. Closing the pipe earlier could end the
        // program with a signal while it still writes.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
        const int status = ::pclose(pipe);
        EXPECT_EQ(out, c.out);
        // WEXITSTATUS has a meaning only after a normal exit, so a program ended by a signal has
        // to stop the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

}  // namespace
}  // namespace kelvora::cli
