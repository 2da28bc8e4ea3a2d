/*
 * Converts between UTF-8 and UTF-16 in two modes that share one decoder and one encoder. The text
 * mode replaces whatever is ill-formed with U+FFFD and so loses it. The path mode keeps each
 * undecodable byte as a lone low surrogate, so that a file name in any encoding survives the trip
 * to UTF-16 and back.
 */
#include "base/Utf.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace kelvora {

namespace {

// First and last code unit of the surrogate escapes of bytes 0x80..0xFF.
constexpr char16_t EscapeBase = 0xDC00;
// Byte 0x80 becomes DC80 and 0xFF becomes DCFF. Bytes below 0x80 are valid ASCII and never need an
// escape.
constexpr char16_t FirstEscape = 0xDC80;
constexpr char16_t LastEscape = 0xDCFF;

// With escapeBytes, each byte of an ill-formed sequence becomes its surrogate escape; otherwise
// the sequence becomes one U+FFFD.
std::u16string DecodeUtf8(std::string_view utf8, bool escapeBytes) {
    std::u16string result;
    // Enough for any input, as no UTF-8 sequence yields more UTF-16 units than it has bytes.
    result.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // Moves i past the sequence, also when it is ill-formed and c is negative, so the loop
        // always advances and [start, i) holds the offending bytes.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            if (!escapeBytes) {
                result.push_back(u'\uFFFD');
                continue;
            }
            for (int32_t j = start; j < i; ++j) result.push_back(static_cast<char16_t>(EscapeBase + bytes[j]));
        } else if (c <= 0xFFFF) {
            result.push_back(static_cast<char16_t>(c));
        } else {
            result.push_back(static_cast<char16_t>(U16_LEAD(c)));
            result.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return result;
}

// With unescapeBytes, a lone surrogate escape becomes its byte; any other lone surrogate becomes
// U+FFFD.
std::string EncodeUtf8(std::u16string_view utf16, bool unescapeBytes) {
    std::string result;
    // The worst case is three bytes for one unit; a surrogate pair needs four for two.
    result.reserve(utf16.size() * 3);
    const std::size_t length = utf16.size();
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = utf16[i];
        // Pairs are tested before escapes, because a trail unit may lie in the escape range: D83D
        // DC80 is U+1F480 and must become F0 9F 92 80, not end in a raw byte 80.
        if (U16_IS_LEAD(c) && i + 1 < length && U16_IS_TRAIL(utf16[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, utf16[i + 1]);
            ++i;
        } else if (unescapeBytes && c >= FirstEscape && c <= LastEscape) {
            result.push_back(static_cast<char>(c - EscapeBase));
            continue;
        } else if (U16_IS_SURROGATE(c)) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) { return DecodeUtf8(utf8, false); }

std::string Utf16ToUtf8(std::u16string_view utf16) { return EncodeUtf8(utf16, false); }

// The bytes 61 FF become 0061 DCFF, and Utf16ToPathBytes turns them back into 61 FF.
std::u16string PathBytesToUtf16(std::string_view bytes) { return DecodeUtf8(bytes, true); }

std::string Utf16ToPathBytes(std::u16string_view text) { return EncodeUtf8(text, true); }

std::u16string PathToUtf16(const std::filesystem::path& path) { return PathBytesToUtf16(path.native()); }

std::filesystem::path Utf16ToPath(std::u16string_view text) { return std::filesystem::path(Utf16ToPathBytes(text)); }

// Uses the decoder's own U8_NEXT test, so true means that Utf8ToUtf16 replaces nothing. Empty
// input is valid.
bool IsValidUtf8(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace kelvora
