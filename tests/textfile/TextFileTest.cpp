/*
 * Tests how text files are read, detected, decoded and written, mostly with real files in a
 * temporary directory. Detection and conversion go through one globally installed encoding
 * service, so tests install ICU, a fake or none and reset it to null afterwards. Expected bytes
 * are written by hand or made by ICU directly. Reading reports failure as code page 0 with empty
 * text, while writing throws FileError. The write tests therefore also look at what is left on
 * disk: old content, links, permissions and stray temporary files.
 */
#include "textfile/TextFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/icu/IcuEncodingService.h"
#include "tests/support/TestFiles.h"
#include "textfile/CodePages.h"
#include "textfile/FileError.h"

namespace kelvora {
namespace {

using testing::ReadBytes;
using testing::TemporaryDirectory;
using testing::Utf16LeBytes;
using testing::WriteBytes;

// The view borrows from the string. A temporary made from a literal lives until the end of the
// full expression, long enough for the call it is passed to.
ByteView View(const std::string& bytes) { return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}; }
std::string AsString(const ByteBlock& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Answers with fixed candidates and refuses every conversion, counting the calls.
class FakeEncodingService : public EncodingService {
public:
    // Set by the test before the call; the two counters let a test prove that the service was not
    // consulted.
    std::vector<DetectionCandidate> candidates;
    int detections = 0;
    int conversions = 0;
    std::vector<DetectionCandidate> DetectCandidates(ByteView, std::size_t maxCount) override {
        ++detections;
        auto result = candidates;
        // Honours the caller's limit: with a limit of three, 28592, 28593, 28594, 932 loses its
        // last entry, and the selection cannot see 932.
        if (result.size() > maxCount) result.resize(maxCount);
        return result;
    }
    std::optional<ByteBlock> Convert(ByteView, unsigned, unsigned) override {
        ++conversions;
        return std::nullopt;
    }
};

// Installs a service for one test and removes it afterwards.
class ServiceScope {
public:
    // Declare the scope after the service it installs. Locals are destroyed in reverse order, so
    // the global pointer is cleared before the service goes away.
    explicit ServiceScope(EncodingService* service) { InstallEncodingService(service); }
    ~ServiceScope() { InstallEncodingService(nullptr); }
};

// Uses a converter of its own, so it works whatever service is installed. A code page without a
// converter gives an empty string, which would turn a test case into one about empty input.
std::string Encode(std::u16string_view text, unsigned codePage) {
    IcuEncodingService icu;
    auto bytes = icu.Convert(Utf16ToLittleEndianBytes(text), CodePageUtf16Le, codePage);
    return bytes ? AsString(*bytes) : std::string();
}

TEST(SniffByteOrderMark, RecognisesOnlyWholeMarks) {
    struct BomCase {
        std::string bytes;
        unsigned codePage;
        int length;
    };
    // Without a mark the answer is 50001 with length 0. FF FE with nothing behind it is already a
    // whole mark, while EF BB lacks its third byte and is none.
    const BomCase cases[] = {
        {"\xFF\xFE" "a", 1200, 2},
        {"\xFF\xFE", 1200, 2},
        {"\xFE\xFF" "a", 1201, 2},
        {"\xEF\xBB\xBF" "a", 65001, 3},
        {"\xEF\xBB", 50001, 0},  // a cut-off mark is no mark
        {"\xFF", 50001, 0},
        {"", 50001, 0},
        {"ab", 50001, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto mark = SniffByteOrderMark(View(c.bytes));
        EXPECT_EQ(mark.codePage, c.codePage);
        EXPECT_EQ(mark.length, c.length);
    }
}

TEST(DetectCodePage, AppliesTheSelectionRuleToCandidates) {
    struct SelectionCase {
        const char* what;
        std::vector<unsigned> candidates;
        unsigned expected;
    };
    // The first accepted candidate wins, not the first listed: for 28592, 932 the answer is 932.
    // With none accepted the first listed is taken, and an empty list gives 0. In the Western case
    // E9 is followed by a space, which cannot be the second byte of a Shift_JIS pair, so 1252
    // stays.
    const SelectionCase cases[] = {
        {"first accepted wins", {51932, 932}, 51932},
        {"an unaccepted first candidate is passed over", {28592, 932}, 932},
        {"Western alone, with bytes that are no Shift_JIS, stays Western", {1252}, 1252},
        {"no accepted one: the first is used", {28592, 1252}, 28592},
        {"only three candidates are asked for", {28592, 28593, 28594, 932}, 28592},
        {"no candidate at all", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEncodingService fake;
        for (unsigned codePage : c.candidates) fake.candidates.push_back({codePage, 50, "fake", "fake detector"});
        // Declared after the fake, so it is destroyed first.
        ServiceScope scope(&fake);
        // Latin-1 bytes that no byte pattern decides: the detector's candidates do.
        EXPECT_EQ(DetectCodePage(View("caf\xE9 au lait")), c.expected);
    }
}

TEST(DetectCodePage, MarkDecidesWithoutTheService) {
    FakeEncodingService fake;
    ServiceScope scope(&fake);
    EXPECT_EQ(DetectCodePage(View("\xEF\xBB\xBF" "x")), 65001u);
    // The code page alone would not show this: the mark must settle the matter before the detector
    // is asked.
    EXPECT_EQ(fake.detections, 0);
}

TEST(DetectCodePage, NoServiceAndNoEvidenceMeansNoCodePage) {
    ServiceScope scope(nullptr);
    // These bytes have no mark and no deciding pattern, so without a detector 0 stands for an
    // unknown code page.
    EXPECT_EQ(DetectCodePage(View("caf\xE9 au lait")), 0u);
}

TEST(DetectCodePage, IcuNoiseNeverTurnsShortTextIntoUtf16) {
    IcuEncodingService icu;
    ServiceScope scope(&icu);
    // ICU lists UTF-16 at confidence 10 for almost any input; short texts must not be read as UTF-16.
    const std::string samples[] = {
        Encode(u"日本語です", 932),
        Encode(u"café olé", 1252),
        "ab",
        "Hello, world.",
    };
    for (const auto& bytes : samples) {
        SCOPED_TRACE(bytes);
        const unsigned codePage = DetectCodePage(View(bytes));
        // Just the two UTF-16 pages are ruled out; which other page a short sample gets is left
        // open. Two bytes such as "ab" would also form one valid UTF-16 unit, so validity alone
        // cannot decide.
        EXPECT_NE(codePage, 1200u);
        EXPECT_NE(codePage, 1201u);
    }
}

TEST(IcuEncodingService, EveryListedCodePageConvertsOrIsKnownMissing) {
    const unsigned listed[] = {932, 51932, 20932, 50220, 50222, 50221, 10001, 1200, 1201, 65001, 65000, 51936,
                               54936, 936, 20936, 52936, 50227, 10008, 50950, 950, 20000, 20002, 50229, 10002,
                               1252, 20127};
    // Neither ICU nor glibc has converters for these Mac and Taiwanese code pages.
    const unsigned missing[] = {10001, 10002, 10008, 20000, 20002, 50950};
    IcuEncodingService icu;
    // Plain ASCII, which even the narrowest listed page, 20127, can hold, so a failure here means
    // the converter and not the text.
    const std::u16string text = u"Kelvora 1.0";
    for (unsigned codePage : listed) {
        SCOPED_TRACE(codePage);
        const bool expectMissing = std::find(std::begin(missing), std::end(missing), codePage) != std::end(missing);
        auto encoded = icu.Convert(Utf16ToLittleEndianBytes(text), CodePageUtf16Le, codePage);
        // Checked in both directions: a page that loses its converter fails, and so does one of
        // the missing pages that gains one, which keeps the list above true.
        ASSERT_EQ(encoded.has_value(), !expectMissing);
        if (expectMissing) continue;
        auto decoded = icu.Convert(*encoded, codePage, CodePageUtf16Le);
        ASSERT_TRUE(decoded.has_value());
        std::u16string roundTrip;
        AppendLittleEndianUnits(*decoded, roundTrip);
        // Going there and back catches a converter that accepts the text but writes it wrongly.
        EXPECT_EQ(roundTrip, text);
    }
}

TEST(IcuEncodingService, WritesUnmappableCharactersAsWindowsDoes) {
    IcuEncodingService icu;
    auto bytes = icu.Convert(Utf16ToLittleEndianBytes(u"〜€"), CodePageUtf16Le, 932);
    ASSERT_TRUE(bytes);
    // The wave dash gets the bytes 81 60, and the euro sign, which the page lacks, becomes one
    // question mark instead of failing the conversion.
    EXPECT_EQ(AsString(*bytes), "\x81\x60?");
}

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { InstallEncodingService(&icu_); }
    // Runs before the fixture's members are destroyed, so the global pointer does not outlive
    // icu_. It also clears a service that a test installed in its place.
    void TearDown() override { InstallEncodingService(nullptr); }

    // Goes through a real file, overwritten at each call, so a test can read several inputs in
    // turn. The result is the code page that ReadTextFile reports.
    unsigned Read(const std::string& bytes, std::u16string& text, bool& hadBom) {
        const auto path = directory_ / "input.txt";
        WriteBytes(path, bytes);
        return ReadTextFile(neverCancel_, path, text, hadBom);
    }

    IcuEncodingService icu_;
    TemporaryDirectory directory_;
    // Zero lets a read run to its end; a flag set to 1 makes it give up.
    CancelFlag neverCancel_{0};
};

TEST_F(TextFileTest, ReadsEachSupportedEncoding) {
    const std::u16string japanese =
        u"吾輩は猫の研究をしている者です。毎朝、駅前の喫茶店で珈琲を飲みながら、観察記録を書き留めています。"
        u"今日は雨が降っていたので、猫たちは軒下に集まっていました。";
    struct EncodingCase {
        const char* what;
        std::string bytes;
        unsigned codePage;
        bool hadBom;
    };
    const EncodingCase cases[] = {
        {"UTF-16LE with mark", Utf16LeBytes(japanese, true), 1200, true},
        {"UTF-16BE with mark", "\xFE\xFF" + Encode(japanese, 1201), 1201, true},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + Encode(japanese, 65001), 65001, true},
        {"UTF-8 without mark", Encode(japanese, 65001), 65001, false},
        {"Shift_JIS", Encode(japanese, 932), 932, false},
        {"EUC-JP", Encode(japanese, 51932), 51932, false},
        {"ISO-2022-JP", Encode(japanese, 50220), 50220, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string text = u"left over";
        // Both outputs start wrong, the text with old content and the flag inverted, so a read
        // that leaves either untouched fails. Reading a file replaces the text, unlike
        // DecodeToUtf16, which appends.
        bool hadBom = !c.hadBom;
        EXPECT_EQ(Read(c.bytes, text, hadBom), c.codePage);
        EXPECT_EQ(hadBom, c.hadBom);
        EXPECT_EQ(text, japanese);
    }
}

// UTF-8 is decoded straight into the text where it is well formed; every input must come out as the
// converter gives it, ill-formed sequences included, appended after what the text held.
TEST_F(TextFileTest, Utf8DecodesAsTheConverterDoes) {
    // The inputs aim at borders. The four-byte form starts at index 7 and so straddles the first
    // eight-byte block; C0 AF would be 2F, ED A0 80 would be D800, and F4 90 80 80 would be
    // 110000, one past the last code point.
    const std::string inputs[] = {
        "",
        "plain ASCII across several eight-byte blocks, and a tail",
        std::string("a\0b", 3),                                    // NUL is text to the decoder
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E and caf\xC3\xA9",  // 3- and 2-byte forms
        "1234567\xF0\x9F\x98\x80" "abcdefgh",                     // a surrogate pair after 7 ASCII bytes
        "\xEF\xBF\xBF\xF4\x8F\xBF\xBF",                          // U+FFFF and U+10FFFF
        "abc\x80" "def",                                            // a lone continuation byte
        "12345678\xE6\x97",                                         // cut inside a sequence at the end
        "\xC0\xAF overlong",                                        // an overlong form of '/'
        "\xED\xA0\x80 encoded surrogate",
        "\xF4\x90\x80\x80 past U+10FFFF",
        "\xFE never in UTF-8",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        std::u16string expected = u"before:";
        // The converter's own output is the expected value, so the test does not fix how many
        // replacement characters an ill-formed sequence gives, just that both routes agree.
        AppendLittleEndianUnits(ConvertCodePage(View(input), CodePageUtf8, CodePageUtf16Le), expected);
        std::u16string text = u"before:";
        bool hadBom = true;
        const std::size_t appended = DecodeToUtf16(View(input), CodePageUtf8, text, hadBom);
        EXPECT_EQ(text, expected);
        // The return value counts bytes, not units, and leaves out the 7 units of "before:". The
        // input with the emoji adds 7 + 2 + 8 = 17 units, so 34 is returned.
        EXPECT_EQ(appended, 2 * (text.size() - 7));
        EXPECT_FALSE(hadBom);
    }
}

// A file of several megabytes is read into buffers sized and advised before they are written; it
// must come out whole, on the direct UTF-8 path and, with one bad byte near its end, on the
// converter's.
TEST_F(TextFileTest, LargeFilesReadWhole) {
    // The line mixes UTF-8 forms of one, two, three and four bytes, so over many repeats the
    // characters fall differently across any block border.
    const std::u16string line = u"日本語の長い文章と ASCII, café, 😀 が混ざった行です。\n";
    std::u16string whole;
    while (whole.size() < 6'000'000) whole += line;
    const std::string utf8 = Encode(whole, CodePageUtf8);
    std::u16string text;
    bool hadBom = true;
    EXPECT_EQ(Read(utf8, text, hadBom), CodePageUtf8);
    EXPECT_EQ(text, whole);
    std::string damaged = utf8;
    // FF cannot occur in UTF-8. Placed 100 bytes before the end, it is met after nearly the whole
    // file has been decoded, so text already produced must be neither lost nor doubled.
    damaged.insert(damaged.size() - 100, "\xFF");
    std::u16string expected;
    AppendLittleEndianUnits(ConvertCodePage(View(damaged), CodePageUtf8, CodePageUtf16Le), expected);
    // Makes sure the damage shows in the converter's output. If the bad byte were silently
    // dropped, the comparison below would prove nothing.
    ASSERT_GT(expected.size(), whole.size());
    text.clear();
    EXPECT_EQ(Read(damaged, text, hadBom), CodePageUtf8);
    EXPECT_EQ(text, expected);
}

TEST_F(TextFileTest, Utf16WithMarkNeedsNoServiceAndKeepsLoneSurrogates) {
    FakeEncodingService fake;
    // Takes the place of the fixture's ICU service; it refuses conversions, so a read that needed
    // one could not give the right text.
    InstallEncodingService(&fake);
    std::u16string text;
    bool hadBom = false;
    const std::u16string content = u"a\xD800" "b";
    // The content is 2 bytes of mark and 6 of text, and the extra 41 makes 9. Half a unit cannot
    // be kept, so the text still has three units.
    EXPECT_EQ(Read(Utf16LeBytes(content, true) + "\x41", text, hadBom), 1200u);  // odd last byte dropped
    EXPECT_EQ(text, content);
    // A converter could replace the lone D800; the zero count shows that the units were taken as
    // they stand.
    EXPECT_EQ(fake.conversions, 0);
    EXPECT_EQ(fake.detections, 0);
}

TEST_F(TextFileTest, UnreadableInputGivesCodePageZeroAndEmptyText) {
    // Starts with stale values, since a failed read must clear both outputs and not just return 0.
    std::u16string text = u"stale";
    bool hadBom = true;
    EXPECT_EQ(ReadTextFile(neverCancel_, directory_ / "missing.txt", text, hadBom), 0u);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(hadBom);
    EXPECT_EQ(ReadTextFile(neverCancel_, directory_.Path(), text, hadBom), 0u);  // a directory

    // The file is readable and marked, so the flag alone causes the 0. A cancelled read looks like
    // a failed one to the caller and hands over no partial text.
    CancelFlag cancelled{1};
    WriteBytes(directory_ / "a.txt", "\xEF\xBB\xBF" "abc");
    EXPECT_EQ(ReadTextFile(cancelled, directory_ / "a.txt", text, hadBom), 0u);
    EXPECT_TRUE(text.empty());
}

TEST_F(TextFileTest, EmptyAndTinyFiles) {
    std::u16string text;
    bool hadBom = true;
    // The code page of an empty file is not checked here, just that it gives no text and no mark.
    Read("", text, hadBom);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(hadBom);
    // FF is the first half of the mark FF FE, so a test of the first byte alone would be wrong.
    Read("\xFF", text, hadBom);  // one byte carries no mark
    EXPECT_FALSE(hadBom);
}

TEST_F(TextFileTest, WritesMarksOnlyWhereTheCodePageHasOne) {
    struct WriteCase {
        unsigned codePage;
        bool withBom;
        std::u16string text;
        std::string bytes;
    };
    // The flag is a request that counts where the code page has a mark. An empty text still gets
    // its mark, and the line feed is written as 0A 00 with no CR added. Strings holding zero bytes
    // need an explicit length, or they would end at the first one.
    const WriteCase cases[] = {
        {1200, true, u"", "\xFF\xFE"},
        {1200, true, u"a\n", std::string("\xFF\xFE" "a\0\n\0", 6)},
        {1201, true, u"a", std::string("\xFE\xFF\0a", 4)},
        {65001, true, u"é", "\xEF\xBB\xBF\xC3\xA9"},
        {65001, false, u"é", "\xC3\xA9"},
        {932, true, u"あ", "\x82\xA0"},  // no mark for Shift_JIS even when asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        const auto path = directory_ / "out.txt";
        WriteTextFile(path, c.text, c.codePage, c.withBom);
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

TEST_F(TextFileTest, SaveTextDocumentReproducesTheFile) {
    const std::u16string content = u"一行目\r\n二行目の文章です。\r\n";
    // Marks make the first three originals certain. The Shift_JIS one has to be detected from its
    // bytes, and its tripled text gives detection more to go on.
    const std::string originals[] = {"\xEF\xBB\xBF" + Encode(content, 65001), Utf16LeBytes(content, true),
                                     "\xFE\xFF" + Encode(content, 1201), Encode(content + content + content, 932)};
    for (const auto& original : originals) {
        TextDocument document;
        // Text, code page and mark flag from the read are what the save needs to give the same
        // bytes back. A wrong flag would add or lose a mark, and altered line ends would show as
        // well.
        document.codePage = Read(original, document.text, document.hasBom);
        SaveTextDocument(document, directory_ / "copy.txt");
        EXPECT_EQ(ReadBytes(directory_ / "copy.txt"), original);
    }
}

TEST_F(TextFileTest, ReplacingKeepsLinksAndPermissions) {
    const auto target = directory_ / "target.txt";
    const auto link = directory_ / "link.txt";
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    // The link is relative, so its target has to be resolved from the link's directory and not
    // from the working directory.
    std::filesystem::create_symlink("target.txt", link);
    WriteTextFile(link, u"new", 65001, false);
    // A rename onto the link's own name would leave a plain file here and the old content in the
    // target, so the writer must follow the link first.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type bits. A newly created file would get its mode from the umask,
    // so 0640 has to be carried over from the old file.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(TextFileTest, FailedWritesThrowAndKeepTheOldFile) {
    // A directory that does not exist: the file cannot be created, even with nothing to write.
    EXPECT_THROW(WriteTextFile(directory_ / "no" / "such.txt", u"", 65001, false), FileError);
    // A directory in the way of the name.
    std::filesystem::create_directory(directory_ / "taken.txt");
    EXPECT_THROW(WriteTextFile(directory_ / "taken.txt", u"x", 1200, true), FileError);
    // A code page without a converter would write nothing: refused, the old file stays.
    WriteBytes(directory_ / "keep.txt", "old");
    EXPECT_THROW(WriteTextFile(directory_ / "keep.txt", u"text", 10001, false), FileError);
    // The exception is not enough: the refusal must come before the old content is touched.
    EXPECT_EQ(ReadBytes(directory_ / "keep.txt"), "old");
    // A full device.
    try {
        // This device can be opened, but writes to it fail for lack of space, so the error comes
        // from the write and not from the opening.
        WriteTextFile("/dev/full", u"x", 1200, true);
        FAIL() << "no error from /dev/full";
    } catch (const FileError& error) {
        // The error names the path the caller gave, not that of a temporary file.
        EXPECT_EQ(error.Path(), "/dev/full");
    }
}

// The byte writer shares the replacing path: bytes exactly as given, the link and the permissions
// kept, a read-only file refused.
TEST_F(TextFileTest, WholeFileWriteKeepsBytesLinksAndProtection) {
    const auto target = directory_ / "target.bin";
    const auto link = directory_ / "link.bin";
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink("target.bin", link);
    // A zero byte, a pair that looks like a mark and a CR LF: the length of 6 is given because the
    // string would otherwise end at the zero. None of them may be interpreted.
    const std::string bytes("\xFF\xFE\0<\r\n", 6);
    WriteWholeFile(link, ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    ::chmod(target.c_str(), 0444);
    // Even an empty write is refused; letting it through would leave the file empty.
    EXPECT_THROW(WriteWholeFile(target, ByteView()), FileError);
    EXPECT_EQ(ReadBytes(target), bytes);
}

// A file its owner made read-only is refused as a direct write to it would be (also for root,
// whom permissions do not stop), not replaced by the rename.
TEST_F(TextFileTest, ReadOnlyFileIsRefusedAndKeptWhole) {
    const auto path = directory_ / "protected.txt";
    WriteBytes(path, "keep me");
    ::chmod(path.c_str(), 0444);
    try {
        WriteTextFile(path, u"replacement", 1200, true);
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below cannot swallow it.
        FAIL() << "a read-only file was replaced";
    } catch (const FileError& error) {
        EXPECT_EQ(error.Path(), path);
    }
    EXPECT_EQ(ReadBytes(path), "keep me");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mode must not have been loosened to get the write through.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    // Through a link, the target's protection counts.
    std::filesystem::create_symlink("protected.txt", directory_ / "link.txt");
    // A link's own mode on Linux grants everything, so the check has to look at the file it leads
    // to.
    EXPECT_THROW(WriteTextFile(directory_ / "link.txt", u"x", 1200, true), FileError);
    EXPECT_EQ(ReadBytes(path), "keep me");
}

TEST_F(TextFileTest, FullDiskLeavesTheOldFileWhole) {
    const auto mountPoint = directory_ / "tiny";
    // Creates the mount point itself. As a local it is unmounted before the fixture removes the
    // directory around it.
    testing::TinyFileSystem tiny(mountPoint, "size=64k");
    if (!tiny.Mounted()) GTEST_SKIP() << "no right to mount a file system here";
    const auto path = mountPoint / "result.txt";
    WriteTextFile(path, u"the old result", 1200, true);
    const std::string old = ReadBytes(path);
    // 200000 units and the mark make 400002 bytes, far over the 64 KiB of the file system, so the
    // write runs out of space part way.
    EXPECT_THROW(WriteTextFile(path, std::u16string(200000, u'x'), 1200, true), FileError);
    EXPECT_EQ(ReadBytes(path), old);
    // The single entry is result.txt; a partly written temporary file would make it two and keep
    // the small disk full.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mountPoint), {}), 1);  // no temporary left
}

TEST_F(TextFileTest, ReadOnlyDirectoryRefusesTheWrite) {
    const auto mountPoint = directory_ / "readonly";
    std::filesystem::create_directory(mountPoint);
    // Optional because it is mounted for root alone. It goes out of scope before the fixture's
    // directory is removed, so the mount is gone by then.
    std::optional<testing::TinyFileSystem> tiny;
    if (::geteuid() == 0) {
        // Permissions do not stop root: make the file system itself read-only.
        tiny.emplace(mountPoint, "size=64k");
        if (!tiny->Mounted() || !tiny->RemountReadOnly()) GTEST_SKIP() << "no right to mount a file system here";
    } else {
        ::chmod(mountPoint.c_str(), 0555);
    }
    // No old file exists under this name, so the refusal comes from the directory and not from the
    // protection of a file.
    EXPECT_THROW(WriteTextFile(mountPoint / "out.txt", u"x", 1200, true), FileError);
}

}  // namespace
}  // namespace kelvora
