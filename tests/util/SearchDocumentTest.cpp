/*
 * Runs searches and replacements over strings and over files in a temporary directory, and
 * compares hits, line numbers and rewritten bytes with tables of expected values. A document gets
 * its pattern through SetPattern first; Search and ReplaceInFile then use that pattern and are
 * told separately whether to treat it as a regex. ReplaceInFile and the XML service answer true
 * for a failure, whereas SetPattern answers true for success. The encoding, message and XML
 * services are installed globally, so a test has to install what it needs before the call and take
 * it out again afterwards.
 */
#include "util/SearchDocument.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "base/Utf.h"
#include "platform/icu/IcuEncodingService.h"
#include "tests/util/UtilTestSupport.h"
#include "util/XmlNodeTexts.h"

namespace kelvora {
namespace {

using testing::RecordingUserInterface;
using testing::TemporaryDirectory;
using testing::Utf16LeBytes;

// Converts by way of UTF-16LE bytes (code page 1200). A conversion that fails gives an empty
// string, not an error, so the caller would write an empty file.
std::string Encode(std::u16string_view text, unsigned codePage) {
    IcuEncodingService icu;
    auto bytes = icu.Convert(Utf16ToLittleEndianBytes(text), 1200, codePage);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string ReadAll(const std::filesystem::path& path) {
    // Binary mode keeps CR LF and other bytes as they are on disk, which the byte comparisons
    // depend on.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a fresh temporary directory and the ICU encoding service, which the document
// needs to decode files. The plain TEST cases in this file do without both because they work on
// strings in memory.
class SearchDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { InstallIcuEncodingService(); }
    // The service lives outside the fixture object, so it has to be removed here or it would stay
    // installed for whatever test runs next.
    void TearDown() override { InstallEncodingService(nullptr); }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) { return directory_.Write(name, bytes); }
    std::filesystem::path WriteText(const std::string& name, std::u16string_view text) {
        return Write(name, Encode(text, 65001));
    }
    // Takes the whole path through a file: the text is written as UTF-8 without a mark, read back
    // by Search and returned as hits. A new document per call means no pattern or text carries
    // over. The two flags go to Search as well, and caseSensitive must match what SetPattern was
    // given.
    std::vector<SearchHit> Find(std::u16string_view pattern, std::u16string_view text, bool regexMode,
                                bool caseSensitive, std::int32_t context = 2) {
        SearchDocument document;
        document.SetPattern(caseSensitive, pattern, u"");
        std::vector<SearchHit> hits;
        document.Search(neverCancel_, WriteText("search.txt", text), regexMode, caseSensitive, hits, context);
        return hits;
    }

    TemporaryDirectory directory_;
    // Stays zero throughout, so no search or replacement here is cut short.
    CancelFlag neverCancel_{0};
};

TEST(BuildLineIndex, EveryKindOfBreakIsOneBreak) {
    struct IndexCase {
        std::u16string text;
        std::vector<std::uint32_t> offsets;
    };
    // An offset is the index just behind a break, where the next line starts. In "ab\r\ncd\r\nef"
    // the breaks end at 4 and 8. Break characters pair up from the left, so three line feeds are a
    // pair ending at 3 and a single one ending at 4.
    const IndexCase cases[] = {
        {u"ab\r\ncd\r\nef", {4, 8}},
        {u"a\n\nb", {3}},            // two line feeds are one break
        {u"a\rb\n\rc", {2, 5}},      // LF CR too
        {u"a\n\n\nb", {3, 4}},       // three line feeds are two breaks
        {u"", {}},
        {u"no break", {}},
    };
    const CancelFlag neverCancel{0};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        // The 99 must be gone afterwards: old contents are discarded, not appended to.
        std::vector<std::uint32_t> offsets = {99};
        BuildLineIndex(neverCancel, c.text, offsets);
        EXPECT_EQ(offsets, c.offsets);
    }
}

TEST_F(SearchDocumentTest, LinesAndHitLineNumbers) {
    SearchDocument document;
    document.SetPattern(true, u"ef", u"");
    std::vector<SearchHit> hits;
    document.Search(neverCancel_, WriteText("lines.txt", u"ab\r\ncd\r\nef"), false, true, hits, 2);
    // LineAt counts from 0 and keeps the break at the end of the line, while the line number in a
    // hit counts from 1.
    EXPECT_EQ(document.LineAt(0), u"ab\r\n");
    EXPECT_EQ(document.LineAt(1), u"cd\r\n");
    EXPECT_EQ(document.LineAt(2), u"");  // the text after the last break is never a line
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].line, 3u);
    EXPECT_EQ(hits[0].position, 8u);
    EXPECT_EQ(hits[0].fileName, u"lines.txt");
    EXPECT_EQ(hits[0].directory, PathToUtf16(directory_.Path()) + u"/");

    // Unlike LineAt, Lines drops the breaks. The two line feeds behind "two" are one break, so no
    // empty line appears, and "last" is missing because no break follows it.
    document.LoadLines(neverCancel_, WriteText("list.txt", u"one\r\ntwo\n\nthree\rlast"));
    EXPECT_EQ(document.Lines(), (std::vector<std::u16string>{u"one", u"two", u"three"}));
}

TEST_F(SearchDocumentTest, HitsCarryTheirContext) {
    auto hits = Find(u"cd", u"abcdefghij", false, true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].before, u"ab");
    EXPECT_EQ(hits[0].match, u"cd");
    // The context length of 2 limits the text in front, but not the text behind to the same
    // length: six units follow here.
    EXPECT_EQ(hits[0].after, u"efghij");
    EXPECT_EQ(hits[0].line, 1u);
    EXPECT_EQ(hits[0].position, 2u);
    EXPECT_EQ(hits[0].length, 2u);
    hits = Find(u"b", u"abc", false, true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].before, u"a");  // fewer units in front than the context length
}

TEST_F(SearchDocumentTest, FindsInEachMode) {
    struct ModeCase {
        const char* what;
        std::u16string pattern, text;
        bool regexMode, caseSensitive;
        std::vector<std::u16string> matches;
        std::vector<std::uint32_t> positions;
    };
    // Positions count UTF-16 units. The emoji takes two, so the empty matches of x* fall at 0, 1,
    // 3 and 4; stepping by one unit would add a match at 2, inside the surrogate pair. The match
    // at 4 is the end of the text. In the Greek case the second hit is at 3, behind two letters
    // and a space.
    const ModeCase cases[] = {
        {"exact", u"ab", u"ab Ab ab", false, true, {u"ab", u"ab"}, {0, 6}},
        {"without case: the document's own text", u"ABC", u"xabcx", false, false, {u"abc"}, {1}},
        {"without case: full-width and Greek, final sigma too", u"ａΣ", u"Ａσ ａς", false, false, {u"Ａσ", u"ａς"}, {0, 3}},
        {"overlapping occurrences are not found twice", u"aa", u"aaaa", false, true, {u"aa", u"aa"}, {0, 2}},
        {"every search starts a text for ^", u"^a", u"aaa", true, true, {u"a", u"a", u"a"}, {0, 1, 2}},
        {"regex ignoring case", u"b+", u"aBbc", true, false, {u"Bb"}, {1}},
        {"empty matches step over a whole character", u"x*", u"a\U0001F600b", true, true, {u"", u"", u"", u""}, {0, 1, 3, 4}},
        {"empty pattern outside regex mode", u"", u"abc", false, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hits = Find(c.pattern, c.text, c.regexMode, c.caseSensitive);
        std::vector<std::u16string> matches;
        std::vector<std::uint32_t> positions;
        for (const auto& hit : hits) {
            // The match is compared as it stands in the text, so a search without case must not
            // return the pattern's spelling or a folded copy.
            matches.push_back(hit.match);
            positions.push_back(hit.position);
        }
        EXPECT_EQ(matches, c.matches);
        EXPECT_EQ(positions, c.positions);
    }
}

TEST(SearchDocument, InvalidPatternIsReportedAndThePreviousOneStays) {
    // Installs itself on construction and so receives the messages of the calls below; it has to
    // outlive them.
    RecordingUserInterface userInterface;
    SearchDocument document;
    EXPECT_TRUE(document.SetPattern(true, u"a+", u""));
    // SetPattern is not told whether regex mode will be used, so it reports a pattern that does
    // not compile in any case.
    EXPECT_FALSE(document.SetPattern(true, u"(unclosed", u""));
    ASSERT_EQ(userInterface.messages.size(), 1u);
    EXPECT_EQ(userInterface.messages[0], InvalidRegexMessage);
    // The failed call must not have replaced the compiled a+, which still finds "aa" in "caat".
    EXPECT_TRUE(PatternOccurs(true, document.CompiledPattern(), u"caat", u""));
    document.SetPattern(true, u"", u"");  // an empty pattern is no error to show
    EXPECT_EQ(userInterface.messages.size(), 1u);
}

TEST(ReplaceInText, EachMode) {
    const CancelFlag neverCancel{0};
    struct ReplaceCase {
        const char* what;
        bool regexMode, caseSensitive;
        std::u16string pattern, text, replacement, result;
        std::size_t count;
    };
    // In the first case both letters of "AbA" that match are replaced by "aa", giving "aabaa" and
    // a count of 2. Scanning the inserted text again would find more matches and never end.
    const ReplaceCase cases[] = {
        {"without case, never expanding the replacement", false, false, u"a", u"AbA", u"aa", u"aabaa", 2},
        {"exact", false, true, u"a", u"AbA", u"x", u"AbA", 0},
        {"regex with a group", true, true, u"(\\w+)@", u"me@ you@", u"<$1>", u"<me> <you>", 2},
        {"empty find changes nothing", false, false, u"", u"abc", u"x", u"abc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string text = c.text;
        // The second argument asks for ignoring case, hence the negation. The compiled and the raw
        // pattern are both passed, whichever mode the case uses.
        const Regex compiled = CompileRegex(c.pattern, !c.caseSensitive);
        EXPECT_EQ(ReplaceInText(neverCancel, text, c.regexMode, c.caseSensitive, compiled, c.pattern, c.replacement),
                  c.count);
        EXPECT_EQ(text, c.result);
    }
    std::u16string text = u"abc";
    // The text is changed in place, and the result tells whether the pattern was found.
    EXPECT_FALSE(ReplaceIfFound(false, CompileRegex(u"x"), text, u"x", u"y"));
    EXPECT_EQ(text, u"abc");
    EXPECT_TRUE(ReplaceIfFound(false, CompileRegex(u"b"), text, u"b", u"y"));
    EXPECT_EQ(text, u"ayc");
}

// Each file is rewritten in its own code page and byte order mark state.
TEST_F(SearchDocumentTest, ReplaceInFileKeepsEachEncoding) {
    // The word to replace occurs twice and the line ends in CR LF, so a missed occurrence or a
    // changed line end shows up in the byte comparison.
    const std::u16string before = u"会議の資料を配布します。資料は三部あります。\r\n";
    const std::u16string after = u"会議の書類を配布します。書類は三部あります。\r\n";
    struct FileCase {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::string (*encode)(std::u16string_view);
    };
    const FileCase cases[] = {
        {"utf8.txt", [](std::u16string_view t) { return Encode(t, 65001); }},
        {"sjis.txt", [](std::u16string_view t) { return Encode(t, 932); }},
        {"eucjp.txt", [](std::u16string_view t) { return Encode(t, 51932); }},
        {"utf16.txt", [](std::u16string_view t) { return Utf16LeBytes(t, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Write(c.name, c.encode(before));
        SearchDocument document;
        document.SetPattern(true, u"資料", u"");
        // False means that the file was rewritten without failure.
        EXPECT_FALSE(document.ReplaceInFile(neverCancel_, path, false, true, u"書類"));
        EXPECT_EQ(ReadAll(path), c.encode(after));
    }
}

TEST_F(SearchDocumentTest, ReplaceInFileLeavesFilesItCannotRewriteWhole) {
    RecordingUserInterface userInterface;
    struct RefusedCase {
        const char* what;
        std::string name;
        std::string bytes;
        bool failure;
    };
    // Both failing files contain "abc", so they are refused for their bytes and not for lack of a
    // match. The binary one needs its length of 11 spelled out, since the string would otherwise
    // end at the NUL after three bytes. Finding no match is not a failure.
    const RefusedCase cases[] = {
        {"no match: not rewritten", "nomatch.txt", "nothing to see here\n", false},
        {"binary", "binary.dat", std::string("abc\0def abc", 11), true},
        {"undecodable byte in UTF-8", "broken.txt", "abc caf\xC3\xA9 \xFF abc", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = Write(c.name, c.bytes);
        // The inode tells a file left alone from one replaced by a new file with the same bytes,
        // which comparing contents cannot.
        struct stat beforeInfo {};
        ::stat(path.c_str(), &beforeInfo);
        SearchDocument document;
        document.SetPattern(true, u"abc", u"");
        EXPECT_EQ(document.ReplaceInFile(neverCancel_, path, false, true, u"xyz"), c.failure);
        EXPECT_EQ(ReadAll(path), c.bytes);
        struct stat afterInfo {};
        ::stat(path.c_str(), &afterInfo);
        EXPECT_EQ(afterInfo.st_ino, beforeInfo.st_ino);  // not even replaced by an identical copy
    }
    // The file holds a match, so the replacement has something to write and must report that it
    // could not.
    const auto readOnly = Write("readonly.txt", "abc\n");
    ::chmod(readOnly.c_str(), 0444);
    SearchDocument document;
    document.SetPattern(true, u"abc", u"");
    EXPECT_TRUE(document.ReplaceInFile(neverCancel_, readOnly, false, true, u"xyz"));
    EXPECT_EQ(ReadAll(readOnly), "abc\n");
    EXPECT_TRUE(document.ReplaceInFile(neverCancel_, directory_.Path() / "missing.txt", false, true, u"xyz"));
}

// Answers every query with fixed node texts and records replacements.
class FakeXmlService : public XmlNodeTextService {
public:
    std::u16string texts;
    bool fail = false;
    std::u16string replaced;
    bool CollectNodeTexts(const std::filesystem::path&, std::u16string_view, std::u16string& out) override {
        // The texts are handed out even when failure is reported, so the caller has to go by the
        // result and not by whether out is filled.
        out = texts;
        return fail;
    }
    bool ReplaceNodeTexts(const std::filesystem::path&, std::u16string_view, const NodeTextTransform& transform) override {
        // Works on a fixed string and leaves the file alone; the test sees from replaced whether
        // the document's pattern and replacement reached the service.
        replaced = u"node one";
        transform(replaced);
        return false;
    }
};

TEST_F(SearchDocumentTest, XmlFilesAreSearchedThroughTheirNodeTexts) {
    FakeXmlService xml;
    InstallXmlNodeTextService(&xml);
    xml.texts = u"first node\nsecond node\n";
    const auto path = Write("doc.xml", "<r><a>first node</a><a>second node</a></r>");
    SearchDocument document;
    // The third argument is the node query; with an empty one, as in the other tests, the file is
    // searched as plain text.
    document.SetPattern(true, u"node", u"//a");
    std::vector<SearchHit> hits;
    document.Search(neverCancel_, path, false, true, hits, 2);
    EXPECT_FALSE(document.TextMode());
    EXPECT_EQ(document.text, xml.texts);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].line, 2u);  // lines of the node texts
    // The replacement takes the same route as the search: the transformation turns "node one" into
    // "leaf one" inside the service.
    EXPECT_FALSE(document.ReplaceInFile(neverCancel_, path, false, true, u"leaf"));
    EXPECT_EQ(xml.replaced, u"leaf one");

    // A file the service cannot read as XML, or no query: searched as plain text.
    xml.fail = true;
    // Emptied so that the count below belongs to the second search alone.
    hits.clear();
    document.Search(neverCancel_, path, false, true, hits, 2);
    EXPECT_TRUE(document.TextMode());
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].before, u"t ");
    // The service is a local object that ends with this test, and TearDown removes only the
    // encoding service.
    InstallXmlNodeTextService(nullptr);
}

}  // namespace
}  // namespace kelvora
