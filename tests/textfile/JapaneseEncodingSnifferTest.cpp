/*
 * Feeds short hand-made byte strings to the sniffer and compares the verdicts, scores and code
 * pages it gives. The Shift_JIS, EUC-JP and UTF-8 checks each return pass or fail and leave a
 * score in the sniffer, which the tests read after the call. The whole detection is tested on top
 * of them, from memory and from a file. The tables mostly probe edges: sequences cut at the end,
 * bytes just outside a range, and ties between encodings.
 */
#include "textfile/JapaneseEncodingSniffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "textfile/FileError.h"

namespace kelvora {
namespace {

// The view borrows the characters, so the text must outlive the call it is passed to.
ByteView Bytes(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

struct DetectCase {
    const char* name;
    std::string bytes;
    unsigned codePage;
};

TEST(JapaneseEncodingSniffer, DetectTable) {
    // The scores tabled further down explain the close calls. B1 B2 gives Shift_JIS 0 and EUC-JP
    // 2, so 51932 wins; E0 A1 is one whole pair in either, 2 against 2, and the tie goes to 65001.
    // An escape counts only if no byte above 7F comes before it.
    const DetectCase cases[] = {
        {"JIS X 0208-1983 escape", "abc\x1B$B$3$s\x1B(B", 50220},
        {"escape after a high byte", "\xE3\x81\x82\x1B$B", 65001},
        {"JIS X 0212 escape", "\x1B$(D", 50220},
        {"JIS X 0208-1990 escape", "\x1B&@\x1B$B", 50220},
        {"escape cut short at the end", "abc\x1B(", 20127},
        {"plain ASCII", "hello, world\r\n", 20127},
        {"empty", "", 20127},
        // Shift_JIS half-width katakana explain nothing for Shift_JIS but form an EUC-JP pair.
        {"half-width katakana pair", "ab\xB1\xB2", 51932},
        {"UTF-8 Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 65001},
        {"Shift_JIS Japanese", "\x93\xFA\x96\x7B\x8C\xEA\x82\xC5\x82\xB7", 932},
        {"EUC-JP Japanese", "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xC7\xA4\xB9", 51932},
        {"equal Shift_JIS and EUC-JP scores", "\xE0\xA1", 65001},
        {"every test fails", "\x80\x80\x80\x80", 65001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sniffer for each case keeps scores of the previous one out of the result.
        JapaneseEncodingSniffer sniffer;
        EXPECT_EQ(sniffer.DetectJapaneseEncoding(Bytes(c.bytes)), c.codePage);
    }
}

TEST(JapaneseEncodingSniffer, JisEscapesTable) {
    // The three bytes 1B 26 40 are not enough alone: the full 1B 24 42 must follow, so the same
    // input without its last byte is refused. A high byte ahead of a good escape also gives false.
    const std::pair<std::string, bool> cases[] = {
        {"\x1B(B", true},   {"\x1B(J", true},   {"\x1B(I", true},        {"\x1B$@", true},
        {"\x1B$B", true},   {"\x1B$(D", true},  {"\x1B&@\x1B$B", true},  {"\x1B&@\x1B$", false},
        {"\x1B(", false},   {"\x1B$(", false},  {"\x1B(C", false},       {"\xA0\x1B$B", false},
        {"", false},        {"x\x1B", false},
    };
    for (const auto& [bytes, expected] : cases) {
        // Escape bytes are unprintable, so the trace shows them in escaped form.
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(JapaneseEncodingSniffer::HasJisEscapes(Bytes(bytes)), expected);
    }
    // Empty input counts as seven-bit; the border lies between 7F and 80.
    EXPECT_TRUE(JapaneseEncodingSniffer::IsSevenBit(Bytes("")));
    EXPECT_TRUE(JapaneseEncodingSniffer::IsSevenBit(Bytes("\x7F")));
    EXPECT_FALSE(JapaneseEncodingSniffer::IsSevenBit(Bytes("a\x80")));
}

// The score is what the sniffer holds after the check, and it is compared for failing input too.
struct CheckCase {
    const char* name;
    std::string bytes;
    bool passes;
    std::int64_t score;
};

TEST(JapaneseEncodingSniffer, ShiftJisTable) {
    // A pair adds 2 and a single-byte katakana 0. In 93 FA A0 40 the first pair adds 2, then A0 is
    // no lead and the check fails with 2 kept. A lead with nothing after it is forgiven, while one
    // with a wrong trail is not.
    const CheckCase cases[] = {
        {"kanji pair", "\x93\xFA", true, 2},
        {"half-width katakana score nothing", "\xB1\xB2\xDF", true, 0},
        {"lead at the last position", "a\x93", true, 0},
        {"pair, then a bad lead", "\x93\xFA\xA0\x40", false, 2},  // the score up to the failure stays
        {"bad trail", "\x93\x7F", false, 0},
        {"trail FD", "\xE0\xFD", false, 0},
        {"lead FD", "\xFD\x40", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JapaneseEncodingSniffer sniffer;
        EXPECT_EQ(sniffer.CheckShiftJis(Bytes(c.bytes)), c.passes);
        EXPECT_EQ(sniffer.ShiftJisScore(), c.score);
    }
}

TEST(JapaneseEncodingSniffer, EucJpTable) {
    // A character scores its length in bytes. A two-byte lead at the very end is forgiven, but 8F
    // with just one byte after it fails: C6 FC 8F B0 scores 2 for the first pair and then stops.
    const CheckCase cases[] = {
        {"two-byte character", "\xC6\xFC", true, 2},
        {"single-shift 2", "\x8E\xB1", true, 2},
        {"single-shift 3", "\x8F\xB0\xA1", true, 3},
        {"lead at the last position", "ab\xC6", true, 0},
        {"single-shift 3 cut short", "\xC6\xFC\x8F\xB0", false, 2},
        {"single-shift 3 with a bad byte", "\x8F\xB0\xFF", false, 0},
        {"C1 control lead", "\x90\xA1\xA1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JapaneseEncodingSniffer sniffer;
        EXPECT_EQ(sniffer.CheckEucJp(Bytes(c.bytes)), c.passes);
        EXPECT_EQ(sniffer.EucJpScore(), c.score);
    }
}

TEST(JapaneseEncodingSniffer, Utf8Table) {
    struct Utf8Case {
        const char* name;
        std::string bytes;
        bool passes;
        std::int64_t score;
        bool mark;
    };
    // Position matters as well as value: 80 is passed over as the fourth byte from the end and
    // fails as the third, and an unfinished lead in the last two places is forgiven. Some literals
    // are split because a hex escape would otherwise take the following letter as another digit.
    const Utf8Case cases[] = {
        {"two-byte", "\xC3\xA9", true, 2, false},
        {"three-byte", "\xE6\x97\xA5", true, 3, false},
        {"four-byte", "\xF0\x9F\x98\x80", true, 4, false},
        {"mark at the start", "\xEF\xBB\xBF" "a", true, 3, true},
        {"mark later", "a\xEF\xBB\xBF" "b", true, 3, true},
        {"stray continuation passed over", "\x80" "abc", true, 0, false},
        {"lead at the last position", "ab\xE6", true, 0, false},
        {"lead at the second-to-last position", "a\xE6\x97", true, 0, false},
        {"bad byte third from the end fails", "a\x80" "bc", false, 0, false},
        {"score kept up to the failure", "\xC3\xA9\xFF" "ab", false, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JapaneseEncodingSniffer sniffer;
        EXPECT_EQ(sniffer.CheckUtf8(Bytes(c.bytes)), c.passes);
        EXPECT_EQ(sniffer.Utf8Score(), c.score);
        EXPECT_EQ(sniffer.Utf8MarkSeen(), c.mark);
    }
}

TEST(JapaneseEncodingSniffer, EachTestResetsItsOwnResult) {
    // One sniffer is shared here on purpose. The first call leaves the mark flag set and a score
    // above zero, and the second must clear both although its text gives it nothing to count.
    JapaneseEncodingSniffer sniffer;
    sniffer.CheckUtf8(Bytes("\xEF\xBB\xBF\xE6\x97\xA5"));
    EXPECT_TRUE(sniffer.Utf8MarkSeen());
    sniffer.CheckUtf8(Bytes("abc"));
    EXPECT_FALSE(sniffer.Utf8MarkSeen());
    EXPECT_EQ(sniffer.Utf8Score(), 0);
}

TEST(JapaneseEncodingSniffer, ReadsFilesAndRaisesForMissingOnes) {
    const auto path = std::filesystem::temp_directory_path() / "kelvora-sniffer-test.txt";
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the sniffer opens it.
    std::ofstream(path, std::ios::binary) << "\x93\xFA\x96\x7B\x8C\xEA";
    JapaneseEncodingSniffer sniffer;
    EXPECT_EQ(sniffer.DetectJapaneseEncoding(path), 932u);
    std::filesystem::remove(path);
    EXPECT_THROW(sniffer.DetectJapaneseEncoding(path), FileError);
    // On Linux a directory can be opened for reading and fails at the read itself, so this covers
    // another failure than the missing file.
    EXPECT_THROW(sniffer.DetectJapaneseEncoding(std::filesystem::temp_directory_path()), FileError);
}

TEST(IsMostlyAscii, Table) {
    struct Case {
        const char* name;
        std::u16string text;
        bool expected;
    };
    // More than 70 of the first 100 units must count, as a number and not as a share: 71 letters
    // pass, 70 do not, even when they are the whole text. Thirty kanji before 200 letters leave 70
    // letters in the first hundred, hence false.
    const Case cases[] = {
        {"100 letters", std::u16string(100, u'a'), true},
        {"71 letters, 29 kanji", std::u16string(71, u'a') + std::u16string(29, u'漢'), true},
        {"70 letters, 30 kanji", std::u16string(70, u'a') + std::u16string(30, u'漢'), false},
        {"70 letters only", std::u16string(70, u'a'), false},
        {"only the first 100 count", std::u16string(30, u'漢') + std::u16string(200, u'a'), false},
        {"tilde does not count", std::u16string(100, u'~'), false},
        {"close brace counts", std::u16string(100, u'}'), true},
        {"empty", u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsMostlyAscii(c.text), c.expected);
    }
}

}  // namespace
}  // namespace kelvora
