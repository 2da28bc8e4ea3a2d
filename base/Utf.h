// Conversions between UTF-16 (text in memory) and UTF-8 (paths, terminals, Qt, libraries).
// Ill-formed input never throws: each bad sequence becomes U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvora {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// A path as text to show, and text as a path. Paths hold UTF-8 bytes on this platform.
std::u16string PathToUtf16(const std::filesystem::path& path);
std::filesystem::path Utf16ToPath(std::u16string_view text);

// True when the UTF-8 bytes are well formed.
bool IsValidUtf8(std::string_view utf8);

}  // namespace kelvora
