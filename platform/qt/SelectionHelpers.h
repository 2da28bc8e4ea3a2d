// Text from outside on Qt: the clipboard's text, the file and folder dialogs behind FileChooser,
// and the history of a combo box.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/FileChoice.h"

class QComboBox;
class QWidget;

namespace kelvora {

// Fills text with the clipboard's text, up to its first U+0000, and returns its length in code
// units (0 when the clipboard holds no text). The Unicode form comes first: text offered as UTF-8
// (a "charset=utf-8" plain text, or plain text that is valid UTF-8, which is what Linux programs
// offer). Only plain-text bytes that are not UTF-8 are taken as legacy text and decoded in the
// ANSI code page setting. Call on the user-interface thread.
int GetClipboardText(std::u16string& text);

// The desktop's own dialogs: an open-file dialog (existing files only, several when allowed) and
// a folder dialog (folders only), both modal over parent, with the given title.
class QtFileChooser final : public FileChooser {
public:
    explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
    std::optional<std::vector<std::u16string>> ChooseFiles(std::u16string_view title, std::u16string_view initialFolder,
                                                            bool allowMany) override;
    std::optional<std::u16string> ChooseFolder(std::u16string_view title, std::u16string_view initialFolder) override;

private:
    QWidget* parent_;
};

// The combo-box forms of the helpers in desktop/: the combo box is read, changed and written back.
void PushComboHistory(QComboBox* combo, std::u16string_view newText);
void SelectFilesIntoCombo(QComboBox* combo, bool allowMany, FileChooser& chooser);
void SelectFolderIntoCombo(QComboBox* combo, FileChooser& chooser);

}  // namespace kelvora
