/*
 * Brings clipboard text and dialog choices into UTF-16 strings and applies them to combo boxes.
 * Clipboard bytes are decoded by the first form that fits: declared UTF-8, then plain text that
 * proves to be UTF-8, then the ANSI code page. The combo functions share one path: ReadCombo takes
 * a snapshot, the overload for ComboContents changes it, and WriteCombo puts it back. A null combo
 * box is ignored.
 */
#include "platform/qt/SelectionHelpers.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "base/Utf.h"
#include "desktop/ComboHistory.h"
#include "platform/qt/WindowHelpers.h"
#include "translate/WebEncoding.h"
#include "platform/qt/QtText.h"

namespace kelvora {
namespace {

std::u16string UpToNul(std::u16string text) {
    if (const auto nul = text.find(u'\0'); nul != std::u16string::npos) text.erase(nul);
    return text;
}

// The result points into bytes, which must outlive it. A temporary QByteArray will do only within
// the same full expression.
std::string_view BytesUpToNul(const QByteArray& bytes) {
    std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const auto nul = view.find('\0'); nul != std::string_view::npos) view = view.substr(0, nul);
    return view;
}

}  // namespace

int GetClipboardText(std::u16string& text) {
    text.clear();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data) return 0;
    QByteArray legacy;
    for (const QString& format : data->formats()) {
        // Formats are compared without case or spaces, so "text/plain; charset=UTF-8" matches as
        // well.
        const QString lower = format.toLower().remove(u' ');
        if (lower == u"text/plain;charset=utf-8") {
            text = UpToNul(Utf8ToUtf16(BytesUpToNul(data->data(format))));
            // A filled UTF-8 form wins at once, wherever it stands in the list. An empty one lets
            // the search go on to the plain form, which is only remembered until the loop ends.
            if (!text.empty()) return static_cast<int>(text.size());
        } else if (lower == u"text/plain") {
            legacy = data->data(format);
        }
    }
    const std::string_view bytes = BytesUpToNul(legacy);
    if (bytes.empty()) return 0;
    // Validity is tested first because the legacy decoding would turn UTF-8 bytes beyond ASCII
    // into wrong characters.
    if (IsValidUtf8(bytes)) {
        text = Utf8ToUtf16(bytes);
    } else {
        text = UpToNul(AnsiBytesToWide(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    }
    return static_cast<int>(text.size());
}

std::optional<std::vector<std::u16string>> QtFileChooser::ChooseFiles(std::u16string_view title,
                                                                       std::u16string_view initialFolder,
                                                                       bool allowMany) {
    std::vector<std::u16string> paths;
    if (allowMany) {
        const QStringList chosen = QFileDialog::getOpenFileNames(parent_, ToQString(title), ToQString(initialFolder));
        for (const QString& path : chosen) paths.push_back(FromQString(path));
    } else {
        const QString chosen = QFileDialog::getOpenFileName(parent_, ToQString(title), ToQString(initialFolder));
        if (!chosen.isEmpty()) paths.push_back(FromQString(chosen));
    }
    // A cancelled dialog leaves the list empty and is reported as nullopt, so a returned vector
    // holds at least one path.
    if (paths.empty()) return std::nullopt;
    return paths;
}

std::optional<std::u16string> QtFileChooser::ChooseFolder(std::u16string_view title, std::u16string_view initialFolder) {
    const QUrl chosen = QFileDialog::getExistingDirectoryUrl(parent_, ToQString(title), QUrl::fromLocalFile(ToQString(initialFolder)));
    if (chosen.isEmpty()) return std::nullopt;
    // A folder that is not local has no path to give: the empty string tells that case from
    // nullopt, which means cancelled.
    return chosen.isLocalFile() ? FromQString(chosen.toLocalFile()) : std::u16string();
}

void PushComboHistory(QComboBox* combo, std::u16string_view newText) {
    if (!combo) return;
    ComboContents contents = ReadCombo(combo);
    // This is the overload for ComboContents, not a recursive call; the widget stays untouched
    // until WriteCombo.
    PushComboHistory(contents, newText);
    WriteCombo(combo, contents);
}

void SelectFilesIntoCombo(QComboBox* combo, bool allowMany, FileChooser& chooser) {
    if (!combo) return;
    ComboContents contents = ReadCombo(combo);
    SelectFilesIntoCombo(contents, allowMany, chooser);
    WriteCombo(combo, contents);
}

void SelectFolderIntoCombo(QComboBox* combo, FileChooser& chooser) {
    if (!combo) return;
    ComboContents contents = ReadCombo(combo);
    SelectFolderIntoCombo(contents, chooser);
    WriteCombo(combo, contents);
}

}  // namespace kelvora
