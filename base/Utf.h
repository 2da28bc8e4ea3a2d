// Conversions between UTF-16 (text in memory) and UTF-8 (paths, terminals, Qt, libraries).
// Ill-formed input never throws: each bad sequence becomes U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvora {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// File names are bytes, mostly but not always UTF-8 (names from old archives and shared drives
// may be Shift_JIS, EUC-JP or Latin-1). Paths cross into UTF-16 losslessly by surrogate escape:
// well-formed UTF-8 decodes as usual, and each byte of an ill-formed sequence (always 0x80..0xFF)
// becomes the lone low surrogate U+DC80..U+DCFF, which turns back into that byte. So every path
// that comes from the file system goes back to it byte for byte. Shown as text (Utf16ToUtf8,
// Qt), an escaped byte appears as U+FFFD. Other lone surrogates, which no decoded path holds,
// encode as U+FFFD.
std::u16string PathBytesToUtf16(std::string_view bytes);
std::string Utf16ToPathBytes(std::u16string_view text);
std::u16string PathToUtf16(const std::filesystem::path& path);
std::filesystem::path Utf16ToPath(std::u16string_view text);

// True when the UTF-8 bytes are well formed.
bool IsValidUtf8(std::string_view utf8);

}  // namespace kelvora
