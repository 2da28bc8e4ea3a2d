// Every subcommand that reads files, given each kind of bad file: the message and exit status it
// gives, and that no file changed. docs/bad-input.md shows these rows as a table.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/TinyFileSystem.h"
#include "tests/util/UtilTestSupport.h"

namespace kelvora::cli {
namespace {

namespace fs = std::filesystem;
using kelvora::testing::ReadFileBytes;
using kelvora::testing::Utf16LeBytes;

// While it lives, this thread (and every thread it starts) meets the file system as the user
// nobody: root's right to read any file is gone, so "no permission" can be tested as root.
class ReadingAsNobody {
public:
    ReadingAsNobody() {
        ::setfsgid(Nobody);
        ::setfsuid(Nobody);
    }
    ~ReadingAsNobody() {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    ReadingAsNobody(const ReadingAsNobody&) = delete;
    ReadingAsNobody& operator=(const ReadingAsNobody&) = delete;
    static constexpr uid_t Nobody = 65534;
};

enum class Kind { Missing, Directory, NoPermission, Binary, Empty, TruncatedUtf8, LoneSurrogate, Huge };

struct KindName {
    Kind kind;
    const char* file;
};

constexpr KindName Kinds[] = {
    {Kind::Missing, "missing.txt"},       {Kind::Directory, "folder"},          {Kind::NoPermission, "secret.txt"},
    {Kind::Binary, "program.txt"},        {Kind::Empty, "empty.txt"},           {Kind::TruncatedUtf8, "cut.txt"},
    {Kind::LoneSurrogate, "lone.txt"},    {Kind::Huge, "huge.txt"},
};

// One file of each kind, a good text and a good dictionary.
class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::permissions(directory_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(Path("folder"));
        directory_.Write("secret.txt", "hello world.\n");
        fs::permissions(Path("secret.txt"), fs::perms::owner_read | fs::perms::owner_write);
        directory_.Write("program.txt", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(9, '\0') + "hello world" +
                                            std::string(1, '\0') + "\x01\x02\xfe\xff hello");
        directory_.Write("empty.txt", "");
        directory_.Write("cut.txt", "hello world. caf\xc3");
        directory_.Write("lone.txt", Utf16LeBytes(std::u16string(u"hello \xD800 world.\n")));
        directory_.Write("huge.txt", "");
        fs::resize_file(Path("huge.txt"), (std::uintmax_t{1} << 32) + 1);  // sparse: takes no room
        directory_.Write("good.txt", "hello world.\n");
        directory_.Write("good.dic", Utf16LeBytes(u"hello\tbye\n"));
        before_ = Snapshot();
    }

    fs::path Path(const std::string& name) const { return directory_.Path() / name; }

    // Every file's bytes (the huge one by size: it is never read whole).
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(directory_.Path())) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().filename().string();
            files[name] = name == "huge.txt" ? std::to_string(entry.file_size()) : ReadFileBytes(entry.path());
        }
        return files;
    }

    // The input files as they were; result files may have been added beside them.
    void ExpectInputsUnchanged() const {
        const auto after = Snapshot();
        for (const auto& [name, bytes] : before_) {
            const auto found = after.find(name);
            ASSERT_NE(found, after.end()) << name << " is gone";
            EXPECT_EQ(found->second, bytes) << name << " changed";
        }
    }

    kelvora::testing::TemporaryDirectory directory_;
    std::map<std::string, std::string> before_;
};

struct Expected {
    int status;
    const char* message;  // a part of standard error; "" when nothing may be said
};

// How each subcommand meets each kind of file, in the order of Kinds.
struct Row {
    const char* command;
    std::vector<std::string> (*arguments)(const std::string& file);
    Expected outcomes[8];
};

const Row Rows[] = {
    {"analyze",
     [](const std::string& f) { return std::vector<std::string>{"analyze", f}; },
     {{1, "を開けませんでした。"},
      {0, "0 files"},  // a folder is walked: this one holds nothing to analyse
      {1, "を開けませんでした。"},
      {1, "はテキストファイルではないため、解析しませんでした。"},
      {0, ""},
      {0, ""},
      {0, ""},
      {1, "は 4 GiB 以上あるため、解析しませんでした。"}}},
    {"detect",
     [](const std::string& f) { return std::vector<std::string>{"detect", f}; },
     {{1, "No such file or directory"},
      {1, "Is a directory"},
      {1, "Permission denied"},
      {0, ""},
      {0, ""},
      {0, ""},
      {0, ""},
      {1, "file too large (4 GiB or more)"}}},
    {"sniff",
     [](const std::string& f) { return std::vector<std::string>{"sniff", f}; },
     {{1, "No such file or directory"},
      {1, "Is a directory"},
      {1, "Permission denied"},
      {0, ""},
      {0, ""},
      {0, ""},
      {0, ""},
      {1, "file too large (4 GiB or more)"}}},
    {"dict apply (text)",
     [](const std::string& f) { return std::vector<std::string>{"dict", "apply", "--dict", "good.dic", f}; },
     {{1, "No such file or directory"},
      {1, "Is a directory"},
      {1, "Permission denied"},
      {1, "not a text file (it holds NUL characters)"},
      {0, ""},
      {0, ""},
      {0, ""},
      {1, "file too large (4 GiB or more)"}}},
    {"dict apply (dictionary)",
     [](const std::string& f) { return std::vector<std::string>{"dict", "apply", "--dict", f, "good.txt"}; },
     {{1, "辞書ファイル missing.txt を開けませんでした。"},
      {1, "辞書ファイル folder を開けませんでした。"},
      {1, "辞書ファイル secret.txt を開けませんでした。"},
      {1, "BOM付きUTF16LEで保存し直してください。"},
      {1, "BOM付きUTF16LEで保存し直してください。"},
      {1, "BOM付きUTF16LEで保存し直してください。"},
      {0, ""},
      {1, "辞書ファイル huge.txt を開けませんでした。"}}},
    {"search",
     [](const std::string& f) { return std::vector<std::string>{"search", "hello", f}; },
     {{2, "missing.txt: No such file or directory"},
      {1, ""},
      {2, "secret.txt: not searched: Permission denied"},
      {1, "program.txt: binary file, not searched"},
      {1, ""},
      {0, ""},
      {0, ""},
      {2, "huge.txt: not searched: file too large (4 GiB or more)"}}},
    {"replace",
     [](const std::string& f) { return std::vector<std::string>{"replace", "hello", "bye", f}; },
     {{1, "missing.txt: No such file or directory"},
      {0, ""},
      {1, "secret.txt: not changed: Permission denied"},
      {1, "program.txt: not changed: not a text file"},
      {0, ""},
      {1, "cut.txt: not changed: holds bytes that are not valid in its encoding"},
      {0, "lone.txt: 1 replacement"},
      {1, "huge.txt: not changed: file too large (4 GiB or more)"}}},
    {"compare",
     [](const std::string& f) { return std::vector<std::string>{"compare", f, "good.txt"}; },
     {{2, "missing.txt: No such file"},
      {2, "folder: Is a directory"},
      {2, "secret.txt: Permission denied"},
      {2, "program.txt: not a text file in an encoding Kelvora reads"},
      {0, ""},
      {0, ""},  // text after the last line break is no line: nothing to compare
      {1, ""},
      {2, "huge.txt: file too large (4 GiB or more)"}}},
};

TEST_F(BadInputTest, EveryCommandMeetsEveryKindOfBadFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "reading as another user needs root";
    const fs::path here = fs::current_path();
    fs::current_path(directory_.Path());
    for (const Row& row : Rows) {
        for (std::size_t k = 0; k < std::size(Kinds); ++k) {
            const std::string file = Kinds[k].file;
            SCOPED_TRACE(std::string(row.command) + " on " + file);
            const Expected& expected = row.outcomes[k];
            // A replace that succeeds rewrites its file: give it a copy.
            std::string target = file;
            if (std::string(row.command) == "replace" && expected.status == 0 && Kinds[k].kind != Kind::Directory &&
                Kinds[k].kind != Kind::Empty) {
                target = "copy-" + file;
                fs::copy_file(file, target, fs::copy_options::overwrite_existing);
            }
            Outcome outcome;
            if (Kinds[k].kind == Kind::NoPermission) {
                ReadingAsNobody nobody;
                outcome = RunCli(row.arguments(target));
            } else {
                outcome = RunCli(row.arguments(target));
            }
            EXPECT_EQ(outcome.status, expected.status) << outcome.err;
            const std::string said = outcome.err + outcome.out;
            if (*expected.message != '\0') {
                EXPECT_TRUE(Contains(said, expected.message)) << said;
            } else {
                EXPECT_TRUE(outcome.err.empty()) << outcome.err;
            }
            ExpectInputsUnchanged();
        }
    }
    fs::current_path(here);
}

// A result file or a file to rewrite that may not be written is refused and stays whole.
TEST_F(BadInputTest, ReadOnlyTargetsStayWhole) {
    directory_.Write("good.sim.txt", "earlier results\n");
    fs::permissions(Path("good.sim.txt"), fs::perms::owner_read);
    directory_.Write("fixed.txt", "hello world.\n");
    fs::permissions(Path("fixed.txt"), fs::perms::owner_read);
    directory_.Write("out.dic", "");
    fs::permissions(Path("out.dic"), fs::perms::owner_read);
    before_ = Snapshot();

    const Outcome analyze = RunCli({"analyze", Path("good.txt").string()});
    EXPECT_EQ(analyze.status, 1);
    EXPECT_TRUE(Contains(analyze.err, "good.sim.txt")) << analyze.err;
    const Outcome replace = RunCli({"replace", "hello", "bye", Path("fixed.txt").string()});
    EXPECT_EQ(replace.status, 1);
    EXPECT_TRUE(Contains(replace.err, "fixed.txt: not changed")) << replace.err;
    const Outcome save = RunCli({"dict", "save", "--dict", Path("good.dic").string(), Path("out.dic").string()});
    EXPECT_EQ(save.status, 1);
    EXPECT_TRUE(Contains(save.err, "out.dic")) << save.err;
    ExpectInputsUnchanged();
}

// On a full disk every writer fails with the system's reason and leaves the old file whole.
TEST_F(BadInputTest, FullDiskLosesNothing) {
    const fs::path mountPoint = directory_.Path() / "small";
    kelvora::testing::TinyFileSystem tiny(mountPoint, "size=64k");
    if (!tiny.Mounted()) GTEST_SKIP() << "no right to mount a file system here";
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "Sentence number " + std::to_string(i) + " is here.\n";  // 40 kB
    const fs::path input = mountPoint / "notes.txt";
    {
        std::ofstream(input, std::ios::binary) << text;
    }
    const Outcome analyze = RunCli({"analyze", "--lang", "en", input.string()});
    EXPECT_EQ(analyze.status, 1);
    EXPECT_TRUE(Contains(analyze.err, "No space left on device")) << analyze.err;
    // Neither a partial result file nor a temporary one is left behind.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mountPoint)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
    // The rewrite needs room for the new file beside the old one before it replaces it.
    const Outcome replace = RunCli({"replace", "Sentence", "Line", input.string()});
    EXPECT_EQ(replace.status, 1);
    EXPECT_TRUE(Contains(replace.err, "notes.txt: not changed")) << replace.err;
    EXPECT_EQ(ReadFileBytes(input), text);
}

// XML the parser refuses, or that would expand without end, is never rewritten; an invalid
// pattern or query is a usage error before any file is touched.
TEST_F(BadInputTest, BadXmlAndBadPatterns) {
    directory_.Write("cut.xml", "<doc><p>hello</p>");
    directory_.Write("bomb.xml",
                     "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"hellohellohello\">"
                     "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                     "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                     "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                     "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>\n"
                     "<d><p>&i;</p><p>hello</p></d>\n");
    before_ = Snapshot();
    for (const char* name : {"cut.xml", "bomb.xml"}) {
        SCOPED_TRACE(name);
        const Outcome replace = RunCli({"replace", "--xpath", "//p", "hello", "bye", Path(name).string()});
        EXPECT_EQ(replace.status, 1);
        EXPECT_TRUE(Contains(replace.err, std::string(name) + ": not changed")) << replace.err;
    }
    const Outcome badPattern = RunCli({"search", "--regex", "(hello", Path("good.txt").string()});
    EXPECT_EQ(badPattern.status, 2);
    EXPECT_TRUE(Contains(badPattern.err, "正規表現に誤りがあります。")) << badPattern.err;
    const Outcome badQuery = RunCli({"replace", "--xpath", "//[", "hello", "bye", Path("good.txt").string()});
    EXPECT_EQ(badQuery.status, 2);
    EXPECT_TRUE(Contains(badQuery.err, "not a valid XPath")) << badQuery.err;
    ExpectInputsUnchanged();
}

}  // namespace
}  // namespace kelvora::cli
