/*
 * Copies UTF-16 text to and from QString by explicit length, so an embedded U+0000 does not cut it
 * short, and turns a QString file name into a path of encoded bytes.
 */
#include "platform/qt/QtText.h"

#include <QByteArray>
#include <QFile>

namespace kelvora {

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

std::filesystem::path ToPath(const QString& localFile) {
    const QByteArray bytes = QFile::encodeName(localFile);
    return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace kelvora
