// kelvora-cli search and replace over a folder of files in mixed encodings, as a user meets them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "app/cli/CliSupport.h"
#include "platform/icu/IcuEncodingService.h"
#include "tests/util/UtilTestSupport.h"
#include "textfile/TextFile.h"

namespace kelvora::cli {
namespace {

using kelvora::testing::TemporaryDirectory;
using kelvora::testing::ReadFileBytes;
using kelvora::testing::Utf16LeBytes;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome RunCli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "kelvora-cli");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    std::ostringstream out, err;
    CommandContext context{out, err};
    const int status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), context);
    return {status, out.str(), err.str()};
}

std::string Encode(std::u16string_view text, unsigned codePage) {
    IcuEncodingService icu;
    auto bytes = icu.Convert(Utf16ToLittleEndianBytes(text), 1200, codePage);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::u16string Before = u"来週の会議の資料を配布します。\n資料は受付で受け取ってください。\n";
const std::u16string After = u"来週の会議の書類を配布します。\n書類は受付で受け取ってください。\n";

struct EncodedFile {
    const char* name;
    std::string (*encode)(std::u16string_view);
};
const EncodedFile Files[] = {
    {"shift_jis.txt", [](std::u16string_view t) { return Encode(t, 932); }},
    {"euc-jp.txt", [](std::u16string_view t) { return Encode(t, 51932); }},
    {"sub/utf-16.txt", [](std::u16string_view t) { return Utf16LeBytes(t, true); }},
    {"sub/utf-8.txt", [](std::u16string_view t) { return Encode(t, 65001); }},
};

TEST(SearchCommand, SearchesAndRewritesEachFileInItsOwnEncoding) {
    TemporaryDirectory directory;
    for (const auto& file : Files) directory.Write(file.name, file.encode(Before));
    directory.Write("notes.md", "資料\n");  // excluded by the mask
    const std::string folder = directory.Path().string();

    const Outcome found = RunCli({"search", "--include", "*.txt", "資料", folder});
    EXPECT_EQ(found.status, ExitSuccess) << found.err;
    for (const auto& file : Files) {
        EXPECT_TRUE(Contains(found.out, folder + "/" + file.name + ":2:資料は受付で")) << found.out;
    }
    EXPECT_FALSE(Contains(found.out, "notes.md"));

    const Outcome dryRun = RunCli({"replace", "--dry-run", "--include", "*.txt", "資料", "書類", folder});
    EXPECT_EQ(dryRun.status, ExitSuccess) << dryRun.err;
    for (const auto& file : Files) EXPECT_EQ(ReadFileBytes(directory.Path() / file.name), file.encode(Before));

    const Outcome replaced = RunCli({"replace", "--include", "*.txt", "資料", "書類", folder});
    EXPECT_EQ(replaced.status, ExitSuccess) << replaced.err;
    for (const auto& file : Files) {
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(Contains(replaced.out, std::string(file.name) + ": 2 replacements")) << replaced.out;
        EXPECT_EQ(ReadFileBytes(directory.Path() / file.name), file.encode(After));
    }
    EXPECT_EQ(ReadFileBytes(directory.Path() / "notes.md"), "資料\n");
    EXPECT_EQ(RunCli({"search", "--include", "*.txt", "資料", folder}).status, ExitFailure);  // nothing left
}

TEST(SearchCommand, JsonHitsAndCaseFolding) {
    TemporaryDirectory directory;
    const auto path = directory.Write("wide.txt", Encode(u"全角のＡＢＣと半角のABC。\n", 65001)).string();
    // Case is folded within each width: full-width ａｂｃ finds ＡＢＣ, not ABC.
    const Outcome outcome = RunCli({"search", "--json", "--ignore-case", "--context", "3", "ａｂｃ", path});
    EXPECT_EQ(outcome.status, ExitSuccess) << outcome.err;
    EXPECT_EQ(outcome.out, "{\"path\":\"" + path +
                               "\",\"line\":1,\"position\":3,\"length\":3,\"before\":\"全角の\",\"match\":\"ＡＢＣ\","
                               "\"after\":\"と半角のABC。\\n\"}\n");
}

TEST(SearchCommand, BadInputIsReportedAndLosesNothing) {
    TemporaryDirectory directory;
    const auto text = directory.Write("text.txt", "a (b) c\n").string();
    const std::string image = "\x89PNG\r\n\x1A\n" + std::string(64, '\0') + "(b)" + std::string(64, '\0') + "\x01\x02";
    const auto binary = directory.Write("image.bin", image).string();
    const auto readOnly = directory.Write("locked.txt", "(b)\n").string();
    ::chmod(readOnly.c_str(), 0444);

    const Outcome badRegex = RunCli({"search", "--regex", "(b", text});
    EXPECT_EQ(badRegex.status, ExitUsage);
    EXPECT_TRUE(Contains(badRegex.err, "kelvora-cli: 正規表現に誤りがあります。")) << badRegex.err;
    // The same characters as plain text are no error.
    EXPECT_EQ(RunCli({"search", "(b", text}).status, ExitSuccess);

    const Outcome missing = RunCli({"search", "b", (directory.Path() / "missing.txt").string()});
    EXPECT_EQ(missing.status, ExitUsage);
    EXPECT_TRUE(Contains(missing.err, "missing.txt: No such file or directory")) << missing.err;

    const Outcome namedBinary = RunCli({"search", "(b)", binary});
    EXPECT_EQ(namedBinary.status, ExitFailure);
    EXPECT_TRUE(Contains(namedBinary.err, "binary file")) << namedBinary.err;

    const Outcome replace = RunCli({"replace", "(b)", "[b]", binary, readOnly, text});
    EXPECT_EQ(replace.status, ExitFailure);
    EXPECT_TRUE(Contains(replace.err, "image.bin: not changed: not a text file")) << replace.err;
    EXPECT_TRUE(Contains(replace.err, "locked.txt: not changed:")) << replace.err;
    EXPECT_EQ(ReadFileBytes(binary), image);
    EXPECT_EQ(ReadFileBytes(readOnly), "(b)\n");
    EXPECT_EQ(ReadFileBytes(text), "a [b] c\n");  // the others are still handled
}

}  // namespace
}  // namespace kelvora::cli
