/*
 * Links a combo box to a file or folder dialog: the current text picks the starting folder, and
 * the choice becomes the new text while the old one moves into the list. The combo is changed only
 * once the chooser has returned a usable choice.
 */
#include "desktop/FileChoice.h"

#include "base/UserInterface.h"
#include "util/PathHelpers.h"

namespace kelvora {

std::u16string InitialFolderOf(std::u16string_view comboText) {
    std::u16string folder(comboText);
    DirectoryFromPathList(folder);
    return folder;
}

std::u16string FileChoiceText(const std::vector<std::u16string>& paths, bool allowMany) {
    if (!allowMany) return paths.empty() ? std::u16string() : paths.front();
    std::u16string result;
    for (const auto& path : paths) {
        // Each path adds at least its quotes, so result is empty only before the first: /a and /b
        // c give "/a" "/b c".
        if (!result.empty()) result += u' ';
        result += u'"';
        result += path;
        result += u'"';
    }
    return result;
}

void SelectFilesIntoCombo(ComboContents& combo, bool allowMany, FileChooser& chooser) {
    const auto chosen = chooser.ChooseFiles(SelectFilesTitle, InitialFolderOf(combo.text), allowMany);
    // An empty list counts as a cancel; pushing it would empty the edit field.
    if (!chosen || chosen->empty()) return;
    PushComboHistory(combo, FileChoiceText(*chosen, allowMany));
}

void SelectFolderIntoCombo(ComboContents& combo, FileChooser& chooser) {
    const auto chosen = chooser.ChooseFolder(SelectFolderTitle, InitialFolderOf(combo.text));
    if (!chosen) return;
    if (chosen->empty()) {
        CurrentUserInterface().ShowMessage(NoFolderPathMessage);
        return;
    }
    PushComboHistory(combo, *chosen);
}

}  // namespace kelvora
