// kelvora-cli search and replace over a folder of files in mixed encodings, as a user meets them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "app/cli/CliSupport.h"
#include "tests/cli/CliTestSupport.h"
#include "platform/icu/IcuEncodingService.h"
#include "tests/util/UtilTestSupport.h"
#include "textfile/TextFile.h"

namespace kelvora::cli {
namespace {

using kelvora::testing::TemporaryDirectory;
using kelvora::testing::ReadFileBytes;
using kelvora::testing::Utf16LeBytes;

// Goes through UTF-16 little-endian bytes, code page 1200, to the wanted code page. A failed
// conversion gives an empty string instead of an error, so a test using it would see an empty
// file.
std::string Encode(std::u16string_view text, unsigned codePage) {
    IcuEncodingService icu;
    auto bytes = icu.Convert(Utf16ToLittleEndianBytes(text), 1200, codePage);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The word 資料 stands once in each line, which gives the 2 replacements per file expected below.
// After is the same text with 書類 in both places; encoded like the original, it is the exact
// content a rewritten file must have.
const std::u16string Before = u"来週の会議の資料を配布します。\n資料は受付で受け取ってください。\n";
const std::u16string After = u"来週の会議の書類を配布します。\n書類は受付で受け取ってください。\n";

// The name is relative to the test's folder and may contain a subfolder. The lambdas in the table
// capture nothing, so they convert to this plain function pointer.
struct EncodedFile {
    const char* name;
    std::string (*encode)(std::u16string_view);
};
// The two entries under sub/ are found only if the folder walk goes into subfolders.
const EncodedFile Files[] = {
    {"shift_jis.txt", [](std::u16string_view t) { return Encode(t, 932); }},
    {"euc-jp.txt", [](std::u16string_view t) { return Encode(t, 51932); }},
    {"sub/utf-16.txt", [](std::u16string_view t) { return Utf16LeBytes(t, true); }},
    {"sub/utf-8.txt", [](std::u16string_view t) { return Encode(t, 65001); }},
};

// The steps build on each other: search first, then a dry run that must leave every byte alone,
// then the real replacement, then a search that finds nothing. Moving the dry run after the
// replacement would break its comparison with Before.
TEST(SearchCommand, SearchesAndRewritesEachFileInItsOwnEncoding) {
    TemporaryDirectory directory;
    for (const auto& file : Files) directory.Write(file.name, file.encode(Before));
    // Holds the search word too, so leaving it out of the results is the work of --include and not
    // of a missing match.
    directory.Write("notes.md", "資料\n");  // excluded by the mask
    const std::string folder = directory.Path().string();

    const Outcome found = RunCli({"search", "--include", "*.txt", "資料", folder});
    EXPECT_EQ(found.status, ExitSuccess) << found.err;
    for (const auto& file : Files) {
        // A text hit is printed as path:line:text. The same literal is expected for all four
        // files, so the output has one encoding whatever the file's own is.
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
        // Compares bytes, not decoded text: a file rewritten in another encoding would fail here
        // even if it read the same.
        EXPECT_EQ(ReadFileBytes(directory.Path() / file.name), file.encode(After));
    }
    // Four files with two replacements each make 8.
    EXPECT_TRUE(Contains(replaced.out, "in all: 8 replacements in 4 files\n")) << replaced.out;
    EXPECT_EQ(ReadFileBytes(directory.Path() / "notes.md"), "資料\n");
    // ExitFailure is how search reports that nothing matched. The mask is still needed, since
    // notes.md keeps its 資料.
    EXPECT_EQ(RunCli({"search", "--include", "*.txt", "資料", folder}).status, ExitFailure);  // nothing left
}

TEST(SearchCommand, JsonHitsAndCaseFolding) {
    TemporaryDirectory directory;
    const auto path = directory.Write("wide.txt", Encode(u"全角のＡＢＣと半角のABC。\n", 65001)).string();
    // Case is folded within each width: full-width ａｂｃ finds ＡＢＣ, not ABC.
    const Outcome outcome = RunCli({"search", "--json", "--ignore-case", "--context", "3", "ａｂｃ", path});
    EXPECT_EQ(outcome.status, ExitSuccess) << outcome.err;
    // line counts from 1 but position from 0: the three characters 全角の precede the match, so it is
    // at 3. Position and length do not count bytes, as those three characters take nine in UTF-8.
    // Comparing the whole output also shows that the half-width ABC gives no second hit.
    EXPECT_EQ(outcome.out, "{\"path\":\"" + path +
                               "\",\"line\":1,\"position\":3,\"length\":3,\"before\":\"全角の\",\"match\":\"ＡＢＣ\","
                               "\"after\":\"と半角のABC。\\n\"}\n");
}

// File names are bytes: a Latin-1 or Shift_JIS name found in a folder walk comes back as it is.
TEST(SearchCommand, NamesThatAreNotUtf8ComeBackByteForByte) {
    TemporaryDirectory directory;
    const std::string latin1 = "caf\xE9.txt";
    const std::string shiftJis = "\x8E\x91\x97\xBF.txt";  // 資料 in Shift_JIS
    directory.Write(latin1, "needle\n");
    directory.Write(shiftJis, "needle\n");
    const std::string folder = directory.Path().string();
    const Outcome text = RunCli({"search", "needle", folder});
    EXPECT_EQ(text.status, ExitSuccess) << text.err;
    EXPECT_TRUE(Contains(text.out, folder + "/" + latin1 + ":1:needle\n")) << text.out;
    EXPECT_TRUE(Contains(text.out, folder + "/" + shiftJis + ":1:needle\n")) << text.out;
    const Outcome json = RunCli({"search", "--json", "needle", folder + "/" + latin1});
    // JSON text must be valid Unicode, which the lone byte E9 is not, so the name is given under
    // path_bytes with that byte written as %E9.
    EXPECT_TRUE(Contains(json.out, "\"path_bytes\":\"" + folder + "/caf%E9.txt\"")) << json.out;
    // Each hit is one JSON object on its own line, so the first line is parsed alone. The parser
    // refuses invalid UTF-8, so a raw E9 in the output would fail here.
    EXPECT_TRUE(nlohmann::json::accept(json.out.substr(0, json.out.find('\n'))));
}

TEST(SearchCommand, BadInputIsReportedAndLosesNothing) {
    TemporaryDirectory directory;
    const auto text = directory.Write("text.txt", "a (b) c\n").string();
    // Contains the searched "(b)" between runs of NUL bytes. A command that took the file for text
    // would find it and change it, so the checks below cannot pass merely for want of a match.
    const std::string image = "\x89PNG\r\n\x1A\n" + std::string(64, '\0') + "(b)" + std::string(64, '\0') + "\x01\x02";
    const auto binary = directory.Write("image.bin", image).string();
    const auto readOnly = directory.Write("locked.txt", "(b)\n").string();
    ::chmod(readOnly.c_str(), 0444);

    // The group is never closed, so the pattern does not compile; that is a usage error and not a
    // search without hits.
    const Outcome badRegex = RunCli({"search", "--regex", "(b", text});
    EXPECT_EQ(badRegex.status, ExitUsage);
    EXPECT_TRUE(Contains(badRegex.err, "kelvora-cli: 正規表現に誤りがあります。")) << badRegex.err;
    // The same characters as plain text are no error.
    EXPECT_EQ(RunCli({"search", "(b", text}).status, ExitSuccess);

    // A named file that does not exist gives ExitUsage, which keeps it apart from the ExitFailure
    // of a search that found nothing.
    const Outcome missing = RunCli({"search", "b", (directory.Path() / "missing.txt").string()});
    EXPECT_EQ(missing.status, ExitUsage);
    EXPECT_TRUE(Contains(missing.err, "missing.txt: No such file or directory")) << missing.err;

    const Outcome namedBinary = RunCli({"search", "(b)", binary});
    EXPECT_EQ(namedBinary.status, ExitFailure);
    EXPECT_TRUE(Contains(namedBinary.err, "binary file")) << namedBinary.err;

    // The good file comes last, so it is changed only if the command goes on after refusing the
    // two before it. Without --regex the parentheses are plain characters, and "(b)" becomes "[b]"
    // with its brackets.
    const Outcome replace = RunCli({"replace", "(b)", "[b]", binary, readOnly, text});
    EXPECT_EQ(replace.status, ExitFailure);
    EXPECT_TRUE(Contains(replace.err, "image.bin: not changed: not a text file")) << replace.err;
    // Mode 0444 does not by itself keep root from writing, so in a run as root this depends on the
    // command's own check.
    EXPECT_TRUE(Contains(replace.err, "locked.txt: not changed:")) << replace.err;
    EXPECT_EQ(ReadFileBytes(binary), image);
    EXPECT_EQ(ReadFileBytes(readOnly), "(b)\n");
    EXPECT_EQ(ReadFileBytes(text), "a [b] c\n");  // the others are still handled
}

// With --xpath only the selected node texts of .xml files are searched and rewritten; a file that
// does not load as XML is searched as text but never rewritten as text.
TEST(SearchCommand, XmlNodeTextsAndBadXml) {
    TemporaryDirectory directory;
    // "key" occurs three times: in an attribute named a, in the element a and in the element b.
    // The query //a selects the element alone, so the other two must neither be found nor changed.
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"key\"><a>key one</a><b>key two</b></r>\n";
    const auto xml = directory.Write("strings.xml", document).string();
    // The element r is never closed, so this does not load as XML.
    const auto broken = directory.Write("broken.xml", "<r><a>key one</a>\n").string();

    const Outcome found = RunCli({"search", "--xpath", "//a", "key", xml});
    EXPECT_EQ(found.status, ExitSuccess) << found.err;
    EXPECT_EQ(found.out, xml + ":1:key one\n");

    // The replacement consists of characters that are markup in XML. They must be written as
    // &lt;&amp;&gt;, or the file would no longer be well-formed.
    const Outcome replaced = RunCli({"replace", "--xpath", "//a", "key", "<&>", xml});
    EXPECT_EQ(replaced.status, ExitSuccess) << replaced.err;
    EXPECT_EQ(ReadFileBytes(xml),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"key\"><a>&lt;&amp;&gt; one</a><b>key two</b></r>\n");

    const Outcome fallback = RunCli({"search", "--xpath", "//a", "key", broken});
    EXPECT_EQ(fallback.status, ExitSuccess) << fallback.err;
    // The word is there, as the search above has just found it, so the refusal comes from the
    // broken XML and not from a lack of matches.
    const Outcome untouched = RunCli({"replace", "--xpath", "//a", "key", "lock", broken});
    EXPECT_EQ(untouched.status, ExitFailure);
    EXPECT_TRUE(Contains(untouched.err, "broken.xml: not changed: not well-formed XML")) << untouched.err;
    EXPECT_EQ(ReadFileBytes(broken), "<r><a>key one</a>\n");

    // The predicate is left open, so the query itself is invalid and the result is a usage error,
    // whatever the file holds.
    const Outcome badQuery = RunCli({"search", "--xpath", "//a[", "key", xml});
    EXPECT_EQ(badQuery.status, ExitUsage);
    EXPECT_TRUE(Contains(badQuery.err, "kelvora-cli: not a valid XPath: //a[")) << badQuery.err;
}

// One line of 100 MB: found at its end, and replaced without losing a byte.
TEST(SearchCommand, HundredMegabyteSingleLine) {
    TemporaryDirectory directory;
    std::string line;
    // Reserved up front so that the 20 million appends do not keep moving a growing buffer.
    line.reserve(100'000'010);
    for (int i = 0; i < 20'000'000; ++i) line += "word ";
    const auto path = directory.Write("one-line.txt", line + "needle").string();
    const Outcome found = RunCli({"search", "--json", "--context", "5", "needle", path});
    EXPECT_EQ(found.status, ExitSuccess) << found.err;
    // 20,000,000 times the five bytes of "word " puts the needle at position 100,000,000. Five
    // characters of context are exactly the last "word ".
    EXPECT_TRUE(Contains(found.out, "\"line\":1,\"position\":100000000,\"length\":6,\"before\":\"word \"")) << found.out;
    EXPECT_EQ(RunCli({"replace", "needle", "pin", path}).status, ExitSuccess);
    const std::string after = ReadFileBytes(path);
    // line never held the needle, which was added in the call to Write, so the new size is its
    // 100,000,000 bytes plus the 3 of "pin".
    EXPECT_EQ(after.size(), line.size() + 3);
    // The last nine bytes are a space, "word", a space and "pin", which shows that the text just
    // before the replacement is still in place.
    EXPECT_EQ(after.substr(after.size() - 9), " word pin");
}

// Two versions in different encodings compare by their text.
TEST(CompareCommand, ReportsChangedLinesAcrossEncodings) {
    TemporaryDirectory directory;
    const auto oldFile =
        directory.Write("old.txt", Encode(u"第一章 はじめに\r\n資料は三部です。\r\n会議は十時からです。\r\n", 932)).string();
    const auto newFile = directory.Write(
        "new.txt", Utf16LeBytes(u"第一章 はじめに（改訂）\n資料は三部です。\n会議は十一時からです。\n", true)).string();
    const Outcome changed = RunCli({"compare", oldFile, newFile});
    EXPECT_EQ(changed.status, ExitFailure) << changed.err;
    // ↓ marks the line from the first file and ↑ the one from the second, under a heading with the
    // line number.
    EXPECT_EQ(changed.out, "3行目:\n↓会議は十時からです。\n↑会議は十一時からです。\n\n");  // line 1 is contained: unchanged
    // The three results differ in status: ExitFailure for files that differ, ExitSuccess for equal
    // ones, ExitUsage when a file cannot be read.
    EXPECT_EQ(RunCli({"compare", oldFile, oldFile}).status, ExitSuccess);
    const Outcome missing = RunCli({"compare", oldFile, (directory.Path() / "none.txt").string()});
    EXPECT_EQ(missing.status, ExitUsage);
    EXPECT_TRUE(Contains(missing.err, "none.txt")) << missing.err;
}

}  // namespace
}  // namespace kelvora::cli
