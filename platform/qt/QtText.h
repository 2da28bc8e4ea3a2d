// Conversions at the edge between the project's text types and Qt's.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvora {

QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);
// Paths hold the file system's bytes; Qt's local 8-bit encoding is the one that maps them.
std::filesystem::path ToPath(const QString& localFile);

}  // namespace kelvora
