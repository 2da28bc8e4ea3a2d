/*
 * Runs archive create and archive extract with the password on standard input, and checks exit
 * statuses, messages and what is left on disk. Most tests call the command in this process through
 * RunCli, after UseBuiltLibrary has written a kelvora.ini naming the archiver library; the last
 * one starts the built program through the shell without that setting. SetUp points
 * XDG_CONFIG_HOME into the test's own directory first, so the settings of whoever runs the tests
 * play no part. Status 2 stands for unusable arguments or passwords, 1 for an archive that cannot
 * be extracted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/TestFiles.h"

namespace kelvora::cli {
namespace {

namespace fs = std::filesystem;

class ArchiveCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        // nullopt keeps "was not set" apart from "was set to an empty value", so TearDown can
        // restore either.
        oldConfig_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (directory / "config").c_str(), 1);
    }
    // The environment belongs to the whole process, so a value left behind would reach later
    // tests. GoogleTest calls this even when an assertion in the test body has failed.
    void TearDown() override {
        if (oldConfig_) {
            ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    // Has to run before RunCli, and relies on SetUp having pointed XDG_CONFIG_HOME at
    // directory/config.
    void UseBuiltLibrary() {
        fs::create_directories(directory / "config" / "kelvora");
        testing::WriteBytes(directory / "config" / "kelvora" / "kelvora.ini",
                            std::string("[archive]\nlibrary = ") + KELVORA_SEVENZIP_LIBRARY + "\n");
    }

    testing::TemporaryDirectory directory;

private:
    std::optional<std::string> oldConfig_;
};

TEST_F(ArchiveCommand, CreateThenExtract) {
    UseBuiltLibrary();
    fs::create_directories(directory / "notes" / "日本語");
    testing::WriteBytes(directory / "notes" / "日本語" / "メモ.txt", "memo");
    const std::string folder = (directory / "notes").string();
    const std::string archive = (directory / "notes.7z").string();
    const std::string out = (directory / "out").string();

    auto outcome = RunCli({"archive", "create", folder, archive}, "pass word\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // A wrong password counts as a failed extraction, status 1, not as a usage error.
    outcome = RunCli({"archive", "extract", archive, out}, "wrong\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Contains(outcome.err, "kelvora-cli: ")) << outcome.err;
    // is_empty throws when the path does not exist, so this also requires that the failed run
    // created the output folder. The next extraction goes into that same folder.
    EXPECT_TRUE(fs::is_empty(out));
    // The archive was made with a line ending in \n; the \r of a CR LF ending must not become part
    // of the password.
    outcome = RunCli({"archive", "extract", archive, out}, "pass word\r\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(testing::ReadBytes(directory / "out" / "メモ.txt"), "memo");
}

TEST_F(ArchiveCommand, TroubleWithArgumentsOrPassword) {
    UseBuiltLibrary();
    fs::create_directories(directory / "notes");
    const std::string archive = (directory / "notes.7z").string();
    EXPECT_EQ(RunCli({"archive", "create", (directory / "missing").string(), archive}, "pw\n").status, 2);
    // No archive has been created at this point, so extract is given a path that does not exist.
    EXPECT_EQ(RunCli({"archive", "extract", archive, (directory / "out").string()}, "pw\n").status, 2);
    const auto outcome = RunCli({"archive", "create", (directory / "notes").string(), archive}, "");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(Contains(outcome.err, "password")) << outcome.err;
    EXPECT_FALSE(fs::exists(archive));
    // These bytes are not valid UTF-8: E9 opens a three-byte sequence, but the letter t follows.
    EXPECT_EQ(RunCli({"archive", "create", (directory / "notes").string(), archive}, "\xE9t\xE9\n").status, 2);
    EXPECT_FALSE(fs::exists(archive));
    // The explicit length 6 keeps the bytes after the NUL; without it the string would end at "ab"
    // and test an ordinary password.
    const auto nul = RunCli({"archive", "create", (directory / "notes").string(), archive}, std::string("ab\0cd\n", 6));
    EXPECT_EQ(nul.status, 2);
    EXPECT_TRUE(Contains(nul.err, "NUL")) << nul.err;
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(RunCli({"archive"}).status, 2);
}

// An archive cut short or not an archive at all: the archiver's failure is reported and nothing is
// extracted.
TEST_F(ArchiveCommand, DamagedArchivesExtractNothing) {
    UseBuiltLibrary();
    fs::create_directories(directory / "notes");
    testing::WriteBytes(directory / "notes" / "a.txt", std::string(100000, 'a'));
    const fs::path archive = directory / "notes.7z";
    // ASSERT rather than EXPECT: without an archive, file_size below would throw.
    ASSERT_EQ(RunCli({"archive", "create", (directory / "notes").string(), archive.string()}, "pw\n").status, 0);
    fs::resize_file(archive, fs::file_size(archive) / 2);
    testing::WriteBytes(directory / "text.7z", "This is no archive.\n");
    for (const fs::path& damaged : {archive, directory / "text.7z"}) {
        SCOPED_TRACE(damaged.string());
        // Each damaged file gets its own folder, out-notes and out-text, so that one run cannot
        // affect the emptiness check of the other.
        const fs::path out = directory / ("out-" + damaged.stem().string());
        const auto outcome = RunCli({"archive", "extract", damaged.string(), out.string()}, "pw\n");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(Contains(outcome.err, "kelvora-cli: ")) << outcome.err;
        EXPECT_TRUE(fs::is_empty(out));
    }
}

// The program finds the archiver library beside itself when no setting names one; the password
// comes from a pipe.
TEST_F(ArchiveCommand, BuiltProgramFindsItsLibrary) {
    // UseBuiltLibrary is left out on purpose: the child process inherits XDG_CONFIG_HOME, which
    // names a folder without a kelvora.ini.
    fs::create_directories(directory / "notes");
    testing::WriteBytes(directory / "notes" / "a.txt", "a");
    const std::string cli = KELVORA_CLI_PATH;
    const std::string archive = (directory / "n.7z").string();
    // The shell sees pw\n in single quotes and printf turns \n into the line break. A pipeline's
    // status is that of its last command, so the 0 expected below is the program's own. The
    // quoting holds as long as no path contains a single quote.
    const std::string create = "printf 'pw\\n' | '" + cli + "' archive create '" + (directory / "notes").string() + "' '" +
                               archive + "'";
    EXPECT_EQ(std::system(create.c_str()), 0);
    const std::string extract = "printf 'pw\\n' | '" + cli + "' archive extract '" + archive + "' '" +
                                (directory / "out").string() + "'";
    EXPECT_EQ(std::system(extract.c_str()), 0);
    EXPECT_EQ(testing::ReadBytes(directory / "out" / "a.txt"), "a");
}

}  // namespace
}  // namespace kelvora::cli
