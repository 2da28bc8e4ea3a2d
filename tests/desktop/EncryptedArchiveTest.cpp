/*
 * Exercises archiver command lines and the two archive operations without starting an archiver.
 * Words and switch values are quoted and split again and must return unchanged, and whole command
 * lines are compared with fixed text. The operation tests install a fake loader whose entry
 * function records each command line and answers with a preset result and message. Those presets
 * and the record are static, so they outlive a single test and SetUp resets them before each one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "desktop/ArchiveCommandLine.h"
#include "desktop/EncryptedArchive.h"
#include "tests/support/TestFiles.h"

namespace kelvora {
namespace {

// The word ending in a backslash is a trap because the splitter takes a backslash before a quote
// as an escape. A closing quote added straight after it would be read as part of the word, leaving
// the word open.
const char* const AwkwardWords[] = {
    "plain",
    "",
    "with space",
    "  two  spaces  ",
    "quote\"inside",
    "\"",
    "back\\slash",
    "ends in a backslash\\",
    "\\\" escaped-looking \\\\",
    "-leading-dash",
    "-",
    "日本語 の 名前",
    "tab\there",
    "line\nbreak\r\n",
    "C:\\data\\",
};

TEST(ArchiveCommandLine, EveryWordSplitsBackExactly) {
    std::string line;
    for (const char* word : AwkwardWords) {
        SCOPED_TRACE(word);
        const auto words = SplitArchiverCommandLine(QuoteArchiverWord(word));
        ASSERT_TRUE(words.has_value());
        ASSERT_EQ(words->size(), 1u);
        EXPECT_EQ((*words)[0].text, word);
        // Text alone is not enough for "-leading-dash" and "-": quoting must also mark them as
        // ordinary words, or a file of that name would act as a switch.
        EXPECT_FALSE((*words)[0].isSwitch);
        line += QuoteArchiverWord(word) + " ";
    }
    // All of them on one line, in order.
    const auto words = SplitArchiverCommandLine(line);
    ASSERT_TRUE(words.has_value());
    // A lost empty word or two words run together would change the count. The check also keeps the
    // index into AwkwardWords below in range.
    ASSERT_EQ(words->size(), std::size(AwkwardWords));
    for (std::size_t i = 0; i < words->size(); ++i) EXPECT_EQ((*words)[i].text, AwkwardWords[i]);
}

TEST(ArchiveCommandLine, SwitchValuesSplitBackExactly) {
    for (const char* value : AwkwardWords) {
        SCOPED_TRACE(value);
        // The value follows -p without a space, so a quote may open in the middle of a word:
        // -p"two words" splits to the text "-ptwo words". An empty value must leave a bare -p, not
        // swallow a.7z.
        const auto words = SplitArchiverCommandLine("u -p" + QuoteArchiverSwitchValue(value) + " a.7z");
        ASSERT_TRUE(words.has_value());
        ASSERT_EQ(words->size(), 3u);
        EXPECT_TRUE((*words)[1].isSwitch);
        EXPECT_EQ((*words)[1].text, std::string("-p") + value);
        EXPECT_EQ((*words)[2].text, "a.7z");
    }
}

TEST(ArchiveCommandLine, OpenQuoteIsRefused) {
    EXPECT_FALSE(SplitArchiverCommandLine("e \"a.7z").has_value());
    // Unescaped, this line is e "a\" where the backslash turns the last quote into a character of
    // the word, so nothing closes it.
    EXPECT_FALSE(SplitArchiverCommandLine("e \"a\\\"").has_value());
}

struct CommandLineCase {
    const char16_t* folder;
    const char16_t* archive;
    const char16_t* password;
    const char* create;
    const char* extract;
};

// Both /data and /data/ must end in exactly one slash, and an empty password still yields -p. The
// name -a.7z is quoted although it has no space, because the leading dash would otherwise make it
// a switch. Japanese text without spaces stays unquoted.
const CommandLineCase CommandLineCases[] = {
    {u"/data", u"/a.7z", u"secret", "u -t7z -mx=0 -mhe=on -mmt=on -psecret -hide /a.7z /data/ *",
     "e -t7z -psecret -hide /a.7z /data/"},
    {u"/data/", u"/a.7z", u"", "u -t7z -mx=0 -mhe=on -mmt=on -p -hide /a.7z /data/ *", "e -t7z -p -hide /a.7z /data/"},
    {u"/my data", u"-a.7z", u"two words", "u -t7z -mx=0 -mhe=on -mmt=on -p\"two words\" -hide \"-a.7z\" \"/my data/\" *",
     "e -t7z -p\"two words\" -hide \"-a.7z\" \"/my data/\""},
    {u"資料", u"書庫.7z", u"合言葉", "u -t7z -mx=0 -mhe=on -mmt=on -p合言葉 -hide 書庫.7z 資料/ *",
     "e -t7z -p合言葉 -hide 書庫.7z 資料/"},
};

TEST(EncryptedArchive, CommandLines) {
    for (const auto& c : CommandLineCases) {
        SCOPED_TRACE(c.create);
        EXPECT_EQ(CreateArchiveCommandLine(c.folder, c.archive, c.password), c.create);
        // Extraction takes the archive before the folder, the reverse of creation. Both are UTF-16
        // strings, so the compiler would not notice a swap.
        EXPECT_EQ(ExtractArchiveCommandLine(c.archive, c.folder, c.password), c.extract);
    }
}

TEST(EncryptedArchive, LongCommandLineIsWhole) {
    // Each ñ takes two bytes in UTF-8, so the folder is 1 + 3000 * 2 = 6001 bytes and a short
    // fixed buffer would cut it.
    const std::u16string folder = u"/" + std::u16string(3000, u'ñ');
    const auto words = SplitArchiverCommandLine(CreateArchiveCommandLine(folder, u"/a.7z", u"pw"));
    ASSERT_TRUE(words.has_value());
    // The words are u, five switches up to -ppw, -hide, the archive, the folder and *. That puts
    // the folder at index 8.
    ASSERT_EQ(words->size(), 10u);
    EXPECT_EQ((*words)[8].text, Utf16ToUtf8(folder) + "/");
}

// Answers with a result and message of the test's choosing and keeps what it was handed.
class FakeArchiver : public ArchiverLibraryLoader {
public:
    SevenZipEntry* FindSevenZip(std::u16string& problem) override {
        if (!present) {
            problem = u"no such library";
            return nullptr;
        }
        return &Entry;
    }
    // The loader hands out a plain function pointer, so this must be static and can reach its
    // record and answers just through static members.
    static int Entry(void* window, const char* commandLine, char* output, std::uint32_t outputSize) {
        EXPECT_EQ(window, nullptr);
        commandLines.emplace_back(commandLine);
        // One byte is kept for the terminating zero, so a longer message is cut to outputSize - 1
        // bytes. The subtraction is unsigned and needs an outputSize of at least 1.
        const std::string text = message.substr(0, outputSize - 1);
        std::copy(text.begin(), text.end(), output);
        output[text.size()] = '\0';
        return result;
    }
    bool present = true;
    static inline std::vector<std::string> commandLines;
    static inline int result = 0;
    static inline std::string message;
};

class EncryptedArchiveWithFake : public ::testing::Test {
protected:
    void SetUp() override {
        FakeArchiver::commandLines.clear();
        FakeArchiver::result = 0;
        FakeArchiver::message = "Everything is Ok";
        InstallArchiverLibraryLoader(&fake);
    }
    // The loader was installed by address, so it is taken out before the fixture destroys fake.
    void TearDown() override { InstallArchiverLibraryLoader(nullptr); }
    FakeArchiver fake;
    testing::TemporaryDirectory directory;
};

TEST_F(EncryptedArchiveWithFake, OutcomeFollowsTheArchiver) {
    auto outcome = CreateEncryptedArchive(u"/data", u"/a.7z", u"pw");
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.message, u"Everything is Ok");
    ASSERT_EQ(FakeArchiver::commandLines.size(), 1u);
    EXPECT_EQ(FakeArchiver::commandLines[0], "u -t7z -mx=0 -mhe=on -mmt=on -ppw -hide /a.7z /data/ *");

    // A failing archiver is a failure, with its own words.
    FakeArchiver::result = 2;
    FakeArchiver::message = "ERROR: Wrong password";
    outcome = ExtractEncryptedArchive(u"/a.7z", PathToUtf16(directory / "out"), u"pw");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.message, u"ERROR: Wrong password");
}

TEST_F(EncryptedArchiveWithFake, MissingLibraryIsAFailureAndTheOutputFolderStays) {
    fake.present = false;
    // Nothing has made this folder yet. Finding it afterwards shows that extraction creates it
    // even when the library cannot be found.
    const auto out = directory / "out";
    const auto outcome = ExtractEncryptedArchive(u"/a.7z", PathToUtf16(out), u"pw");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.message, u"no such library");
    EXPECT_TRUE(std::filesystem::is_directory(out));
    EXPECT_FALSE(CreateEncryptedArchive(u"/data", u"/a.7z", u"pw").succeeded);
    EXPECT_TRUE(FakeArchiver::commandLines.empty());

    // Having no loader at all must end in a failed outcome too, just like a loader that finds
    // nothing.
    InstallArchiverLibraryLoader(nullptr);
    EXPECT_FALSE(CreateEncryptedArchive(u"/data", u"/a.7z", u"pw").succeeded);
}

}  // namespace
}  // namespace kelvora
