// The archiver library against the real 7-Zip program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "base/Utf.h"
#include "desktop/EncryptedArchive.h"
#include "platform/sevenzip/DlopenArchiverLoader.h"
#include "tests/support/TestFiles.h"

namespace kelvora {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

// Relative path (UTF-8, "/") to contents of every file below root.
std::map<std::string, std::string> FilesBelow(const fs::path& root) {
    // The map sorts by path, so the unspecified order of directory iteration does not matter.
    // Folders themselves are not entered, so an empty one goes unnoticed in comparisons.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
    }
    return files;
}

void WriteFiles(const fs::path& root, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
        // For a name without a folder the parent is root itself, so this creates root too.
        fs::create_directories((root / name).parent_path());
        WriteBytes(root / name, bytes);
    }
}

// Installs the real loader for each test, so the archive operations and Call go through the same
// object. It is installed by address and must be removed before the fixture destroys it.
class SevenZipArchive : public ::testing::Test {
protected:
    void SetUp() override { InstallArchiverLibraryLoader(&loader); }
    void TearDown() override { InstallArchiverLibraryLoader(nullptr); }

    std::u16string U(const fs::path& path) { return PathToUtf16(path); }

    // Calls the library directly, as the operations do.
    int Call(const std::string& commandLine, std::string& output) {
        std::u16string problem;
        SevenZipEntry* sevenZip = loader.FindSevenZip(problem);
        EXPECT_NE(sevenZip, nullptr) << Utf16ToUtf8(problem);
        // The expectation above has already failed the test, so a caller that merely wants a
        // nonzero result cannot pass on this -1.
        if (!sevenZip) return -1;
        std::string buffer(64 * 1024, '\0');
        const int result = sevenZip(nullptr, commandLine.c_str(), buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        // Reading up to the first zero byte drops the unused rest of the 64 KiB buffer.
        output = buffer.c_str();
        return result;
    }

    DlopenArchiverLoader loader{KELVORA_SEVENZIP_LIBRARY};
    testing::TemporaryDirectory directory;
};

// Combines what quoting or trimming could damage: spaces, quotes, text that looks like a switch,
// non-ASCII characters, a backslash and a final space. A change made on one side alone would make
// the extraction fail.
const std::u16string AwkwardPassword = u"p@ss \"word\" -x 日本\\ ";

TEST_F(SevenZipArchive, RoundTripKeepsEveryFile) {
    // Two files named same.txt: extracting without folders would keep only one, so the folders stay.
    const std::map<std::string, std::string> files = {
        {"same.txt", "top"},
        {"a/same.txt", "inside a"},
        {"a/b/c/deep.txt", "deep down"},
        {"with space/file name.txt", "spaced"},
        {"日本語/ファイル 名.txt", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"-leading dash.txt", "dash"},
        {".hidden", "dot"},
        {"empty.txt", ""},
    };
    // A leading "-" in the archive's and the output folder's names, given relative to here.
    const fs::path before = fs::current_path();
    // An absolute path starts with a slash, so a name starting with "-" can reach the archiver
    // just as a relative path. The current directory is process-wide, so the checks before it is
    // restored are EXPECTs: an ASSERT would return early and leave later tests in this directory.
    fs::current_path(directory.Path());
    WriteFiles("-source 日本", files);
    auto created = CreateEncryptedArchive(u"-source 日本", u"-archive 書庫.7z", AwkwardPassword);
    EXPECT_TRUE(created.succeeded) << Utf16ToUtf8(created.message);
    auto extracted = ExtractEncryptedArchive(u"-archive 書庫.7z", u"-out 出力", AwkwardPassword);
    EXPECT_TRUE(extracted.succeeded) << Utf16ToUtf8(extracted.message);
    fs::current_path(before);
    EXPECT_EQ(FilesBelow(directory / "-out 出力"), files);
    // Keeping the folders departs from the flat result of distinct names, so the message has to
    // tell the user.
    EXPECT_NE(Utf16ToUtf8(extracted.message).find("with their folders"), std::string::npos);
}

TEST_F(SevenZipArchive, ExtractsWithoutFoldersWhenNamesAreDistinct) {
    WriteFiles(directory / "in", {{"one.txt", "1"}, {"sub/two.txt", "2"}, {"sub/deeper/three.txt", "3"}});
    ASSERT_TRUE(CreateEncryptedArchive(U(directory / "in"), U(directory / "a.7z"), u"pw").succeeded);
    // An existing file of an archived name is overwritten, without a question.
    WriteFiles(directory / "out", {{"two.txt", "old"}});
    const auto outcome = ExtractEncryptedArchive(U(directory / "a.7z"), U(directory / "out"), u"pw");
    EXPECT_TRUE(outcome.succeeded) << Utf16ToUtf8(outcome.message);
    // The flat names are the last path components: sub/deeper/three.txt becomes three.txt. The
    // value "2" shows that the old two.txt was replaced.
    const std::map<std::string, std::string> flat = {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}};
    EXPECT_EQ(FilesBelow(directory / "out"), flat);
}

TEST_F(SevenZipArchive, WrongPasswordFailsAndExtractsNothing) {
    WriteFiles(directory / "in", {{"secret.txt", "classified"}});
    ASSERT_TRUE(CreateEncryptedArchive(U(directory / "in"), U(directory / "a.7z"), u"right").succeeded);
    // An empty password must fail like a wrong one, without waiting for someone to type it. The
    // second pass extracts into the folder that the first one left.
    for (const char16_t* password : {u"wrong", u""}) {
        SCOPED_TRACE(Utf16ToUtf8(password));
        const fs::path out = directory / "out";
        const auto outcome = ExtractEncryptedArchive(U(directory / "a.7z"), U(out), password);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_FALSE(outcome.message.empty());
        // The output folder is made even though the archive cannot be opened, and it must hold no
        // partly extracted or empty file.
        EXPECT_TRUE(fs::is_directory(out));
        EXPECT_TRUE(fs::is_empty(out));
    }
}

TEST_F(SevenZipArchive, NamesAreEncrypted) {
    WriteFiles(directory / "in", {{"hidden-name.txt", "x"}});
    ASSERT_TRUE(CreateEncryptedArchive(U(directory / "in"), U(directory / "a.7z"), u"pw").succeeded);
    const std::string archive = QuoteArchiverWord((directory / "a.7z").string());
    std::string output;
    // File names in a 7z archive can be listed without a password unless its header is encrypted
    // too, which is what -mhe=on asks for when creating.
    EXPECT_NE(Call("l -t7z " + archive, output), 0);
    EXPECT_EQ(output.find("hidden-name"), std::string::npos) << output;
    EXPECT_EQ(ReadBytes(directory / "a.7z").find("hidden-name"), std::string::npos);
    // The same listing with the password shows the name. Without this, the absence above could
    // come from a command that fails for some other reason.
    EXPECT_EQ(Call("l -t7z -ppw " + archive, output), 0) << output;
    EXPECT_NE(output.find("hidden-name.txt"), std::string::npos) << output;
}

TEST_F(SevenZipArchive, MissingFolderOrArchiveIsAFailure) {
    auto outcome = CreateEncryptedArchive(U(directory / "no such folder"), U(directory / "a.7z"), u"pw");
    EXPECT_FALSE(outcome.succeeded);
    // A failed creation must not leave an archive behind that could be taken for a good one.
    EXPECT_FALSE(fs::exists(directory / "a.7z"));
    outcome = ExtractEncryptedArchive(U(directory / "missing.7z"), U(directory / "out"), u"pw");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_FALSE(outcome.message.empty());
    // The password crosses as one line: a line break in it is refused, not cut.
    fs::create_directories(directory / "in");
    // The source folder exists by now, so the line break is the one thing left to refuse.
    outcome = CreateEncryptedArchive(U(directory / "in"), U(directory / "a.7z"), u"two\nlines");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(Utf16ToUtf8(outcome.message).find("line break"), std::string::npos);
    EXPECT_FALSE(fs::exists(directory / "a.7z"));
}

TEST_F(SevenZipArchive, LongMessageKeepsItsEnd) {
    std::u16string problem;
    SevenZipEntry* sevenZip = loader.FindSevenZip(problem);
    ASSERT_NE(sevenZip, nullptr);
    // Too small for the whole message on purpose. At most 23 characters fit beside the terminating
    // zero, and the "..." line takes 4 of them.
    char small[24];
    // The unclosed quote makes the library refuse the line, which gives a message with a known
    // ending.
    EXPECT_NE(sevenZip(nullptr, "e \"unclosed", small, sizeof small), 0);
    const std::string text = small;
    EXPECT_LT(text.size(), sizeof small);
    // The cut is made at the front and marked there, because the end of a long output is where the
    // reason for a failure stands. Searching backwards from position 0 can match at the very start
    // and nowhere else.
    EXPECT_EQ(text.rfind("...\n", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("open.")) << text;
}

// The archiver program is replaced on PATH by a script that records its own command line, as
// /proc shows it to every user, before it becomes the real program.
TEST_F(SevenZipArchive, PasswordNeverOnACommandLine) {
    std::string real;
    // The script needs an absolute path to the real program: looking up 7zz on the changed PATH
    // would find the script again.
    for (const char* candidate : {"/usr/bin/7zz", "/usr/bin/7z"}) {
        if (::access(candidate, X_OK) == 0) {
            real = candidate;
            break;
        }
    }
    ASSERT_FALSE(real.empty()) << "the 7-Zip program is not installed (scripts/install-deps.sh)";
    const fs::path bin = directory / "bin";
    const fs::path log = directory / "command-lines";
    fs::create_directories(bin);
    // The arguments in /proc are separated by zero bytes, which tr turns into line breaks, one
    // argument a line. The log is appended to, so the runs of both operations are kept. Because tr
    // reads from /proc, the script's own input is left whole for the real program, and exec with
    // "$@" passes the arguments on unchanged.
    WriteBytes(bin / "7zz", "#!/bin/sh\ntr '\\0' '\\n' < /proc/$$/cmdline >> '" + log.string() + "'\nexec " + real + " \"$@\"\n");
    // The search along PATH needs the execute permission, which a newly written file does not
    // have.
    fs::permissions(bin / "7zz", fs::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

    const std::u16string password = u"Zq8-unique-password";
    // Both files are called a.txt, so they survive together just when extraction keeps their
    // folders.
    WriteFiles(directory / "in", {{"a.txt", "a"}, {"sub/a.txt", "b"}});
    // Both outcomes are stored and checked after PATH is restored, so a failure cannot leave the
    // script in place for later tests.
    const auto created = CreateEncryptedArchive(U(directory / "in"), U(directory / "a.7z"), password);
    const auto extracted = ExtractEncryptedArchive(U(directory / "a.7z"), U(directory / "out"), password);
    ::setenv("PATH", oldPath.c_str(), 1);

    EXPECT_TRUE(created.succeeded) << Utf16ToUtf8(created.message);
    EXPECT_TRUE(extracted.succeeded) << Utf16ToUtf8(extracted.message);
    EXPECT_EQ(FilesBelow(directory / "out").size(), 2u);
    const std::string recorded = ReadBytes(log);
    // Shows that the script really ran and recorded its arguments; with an empty log the search
    // for the password would pass without proving anything.
    EXPECT_NE(recorded.find((directory / "a.7z").string()), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\n-p\n"), std::string::npos) << recorded;  // the bare switch of u
    // Searching for the first characters alone also catches a password that was cut or quoted in
    // parts.
    EXPECT_EQ(recorded.find("Zq8"), std::string::npos) << recorded;
}

}  // namespace
}  // namespace kelvora
