/*
 * Settles 7-bit data first, then scores the same bytes under three multi-byte readings and picks
 * the strictly highest score. Each Check pass steps over whole characters and adds their byte
 * length to its own score member. The decision reads those members afterwards, so an object holds
 * the state of its latest checks and must not be shared by threads without a lock. The path
 * overload only loads the file and hands its bytes to the other one.
 */
#include "textfile/JapaneseEncodingSniffer.h"

#include <algorithm>
#include <array>

#include "textfile/CodePages.h"
#include "textfile/FileError.h"
#include "textfile/TextFile.h"

namespace kelvora {
namespace {

constexpr std::uint8_t Escape = 0x1B;

struct JisEscape {
    std::array<std::uint8_t, 5> bytes;  // the bytes after ESC
    // The unused places in bytes are zero, so a comparison must stop at this length and not cover
    // the whole array.
    std::size_t length;                 // without ESC
};

constexpr std::array<JisEscape, 7> JisEscapes = {{
    {{0x28, 0x42}, 2},                    // ASCII
    {{0x28, 0x4A}, 2},                    // JIS X 0201 Roman
    {{0x28, 0x49}, 2},                    // JIS X 0201 katakana
    {{0x24, 0x40}, 2},                    // JIS C 6226-1978
    {{0x24, 0x42}, 2},                    // JIS X 0208-1983
    {{0x24, 0x28, 0x44}, 3},              // JIS X 0212-1990
    {{0x26, 0x40, 0x1B, 0x24, 0x42}, 5},  // JIS X 0208-1990
}};

bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) { return byte >= low && byte <= high; }

struct NamedCodePage {
    unsigned codePage;
    std::string_view name;
};
// Holds the five values DetectJapaneseEncoding can return; a new one needs an entry here, or its
// name comes back empty.
constexpr std::array<NamedCodePage, 5> JapaneseEncodingNames = {{
    {CodePageIso2022Jp, "ISO-2022-JP"},
    {CodePageUsAscii, "US-ASCII"},
    {CodePageUtf8, "UTF-8"},
    {CodePageEucJp, "EUC-JP"},
    {CodePageShiftJis, "Shift_JIS"},
}};

}  // namespace

bool JapaneseEncodingSniffer::HasJisEscapes(ByteView bytes) {
    const std::size_t length = bytes.size();
    for (std::size_t i = 0; i < length; ++i) {
        // The escapes are all 7-bit, so a high byte ends the search; an escape before it has
        // already returned true.
        if (bytes[i] > 0x7F) return false;
        if (bytes[i] != Escape) continue;
        for (const auto& escape : JisEscapes) {
            // Only a sequence that lies wholly within the data counts.
            if (length - i - 1 < escape.length) continue;
            if (std::equal(escape.bytes.begin(), escape.bytes.begin() + static_cast<std::ptrdiff_t>(escape.length),
                           bytes.begin() + static_cast<std::ptrdiff_t>(i + 1))) {
                return true;
            }
        }
    }
    return false;
}

bool JapaneseEncodingSniffer::IsSevenBit(ByteView bytes) {
    return std::none_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte > 0x7F; });
}

// Katakana bytes pass without scoring: A4 A2 leaves 0 here but earns 2 in CheckEucJp, which lets
// EUC-JP win.
bool JapaneseEncodingSniffer::CheckShiftJis(ByteView bytes) {
    shiftJisScore_ = 0;
    const std::size_t length = bytes.size();
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t lead = bytes[i];
        // ASCII, single-byte katakana and a lone last byte explain nothing and refute nothing.
        if (lead <= 0x7F || InRange(lead, 0xA1, 0xDF) || i == length - 1) continue;
        const std::uint8_t trail = bytes[i + 1];
        if (!(InRange(lead, 0x81, 0x9F) || InRange(lead, 0xE0, 0xFC))) return false;
        if (!(InRange(trail, 0x40, 0x7E) || InRange(trail, 0x80, 0xFC))) return false;
        shiftJisScore_ += 2;
        // Steps over the trail, which may look like ASCII or another lead: in 83 5C the 5C belongs
        // to the pair.
        ++i;
    }
    return true;
}

bool JapaneseEncodingSniffer::CheckEucJp(ByteView bytes) {
    eucJpScore_ = 0;
    const std::size_t length = bytes.size();
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t lead = bytes[i];
        if (lead <= 0x7F || i == length - 1) continue;
        const std::uint8_t second = bytes[i + 1];
        // A two-byte character, or a half-width katakana after single-shift 2.
        if ((InRange(lead, 0xA1, 0xFE) || lead == 0x8E) && second >= 0xA1) {
            eucJpScore_ += 2;
            ++i;
            continue;
        }
        // Two remaining bytes cannot hold the three-byte form, and reading bytes[i + 2] below
        // relies on this exit.
        if (length - i < 3) return false;
        // Single-shift 3: a JIS X 0212 character in the next two bytes.
        if (lead == 0x8F && InRange(second, 0xA1, 0xFE) && InRange(bytes[i + 2], 0xA1, 0xFE)) {
            eucJpScore_ += 3;
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

bool JapaneseEncodingSniffer::CheckUtf8(ByteView bytes) {
    utf8Score_ = 0;
    utf8MarkSeen_ = false;
    const std::size_t length = bytes.size();
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t lead = bytes[i];
        if (lead <= 0x7F || i == length - 1) continue;
        if (InRange(lead, 0xC0, 0xDF) && InRange(bytes[i + 1], 0x80, 0xBF)) {
            utf8Score_ += 2;
            ++i;
            continue;
        }
        // The longer forms need a third byte, so a character cut off here is not held against
        // UTF-8.
        if (i == length - 2) continue;
        if (InRange(lead, 0xE0, 0xEF) && InRange(bytes[i + 1], 0x80, 0xBF) && bytes[i + 2] >= 0x80) {
            if (lead == 0xEF && bytes[i + 1] == 0xBB && bytes[i + 2] == 0xBF) utf8MarkSeen_ = true;
            utf8Score_ += 3;
            i += 2;
            continue;
        }
        if (i == length - 3) return false;
        if (InRange(lead, 0xF0, 0xF7) && InRange(bytes[i + 1], 0x80, 0xBF) && bytes[i + 2] >= 0x80 &&
            bytes[i + 3] >= 0x80) {
            utf8Score_ += 4;
            i += 3;
        }
        // Any other byte is passed over: neither counted nor taken as proof against UTF-8.
    }
    return true;
}

unsigned JapaneseEncodingSniffer::DetectJapaneseEncoding(ByteView bytes) {
    // Must come before the 7-bit test, since ISO-2022-JP is 7-bit too and would be reported as
    // US-ASCII. Both early returns leave the scores and the mark flag as an earlier call set them.
    if (HasJisEscapes(bytes)) return CodePageIso2022Jp;
    if (IsSevenBit(bytes)) return CodePageUsAscii;
    // All three run, in this order: a failed test still leaves its score, and the scores decide.
    const bool utf8 = CheckUtf8(bytes);
    const bool shiftJis = CheckShiftJis(bytes);
    const bool eucJp = CheckEucJp(bytes);
    if (!utf8 && !shiftJis && !eucJp) return CodePageUtf8;
    // A winner must beat both others, so ties go to UTF-8: C3 A9 scores 2 as UTF-8, 2 as EUC-JP
    // and 0 as Shift_JIS. By contrast, 82 A0 scores 2 only as Shift_JIS.
    if (eucJpScore_ > shiftJisScore_ && eucJpScore_ > utf8Score_) return CodePageEucJp;
    if (shiftJisScore_ > eucJpScore_ && shiftJisScore_ > utf8Score_) return CodePageShiftJis;
    return CodePageUtf8;
}

unsigned JapaneseEncodingSniffer::DetectJapaneseEncoding(const std::filesystem::path& path) {
    std::string error;
    const ByteBlock bytes = ReadWholeFile(path, &error);
    // Failure shows in the error text, not in an empty block: an empty file is valid and yields
    // US-ASCII.
    if (!error.empty()) throw FileError(path, error);
    return DetectJapaneseEncoding(ByteView(bytes));
}

std::string_view JapaneseEncodingName(unsigned codePage) {
    for (const auto& named : JapaneseEncodingNames) {
        if (named.codePage == codePage) return named.name;
    }
    return {};
}

// The threshold is a count, not a share of the window: a text of 80 units still needs 71 that
// pass.
bool IsMostlyAscii(std::u16string_view text) {
    const std::size_t window = std::min<std::size_t>(text.size(), 100);
    const auto ascii = std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(window),
                                     [](char16_t unit) { return unit <= 0x7D; });
    return ascii > 70;
}

}  // namespace kelvora
