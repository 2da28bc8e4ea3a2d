// Letting the user pick files or a folder and putting the choice into a combo box whose text is a
// path list (one path, or several paths each in double quotes separated by single spaces). The
// dialogs stand behind FileChooser: the desktop shows its own, tests answer with fixed choices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/ComboHistory.h"

namespace kelvora {

inline constexpr char16_t SelectFilesTitle[] = u"ファイルを選択してください";
inline constexpr char16_t SelectFolderTitle[] = u"フォルダを選択してください";
inline constexpr char16_t NoFolderPathMessage[] = u"Can't select folder path.";

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Existing files, full paths in the order chosen; nullopt when the user cancels.
    virtual std::optional<std::vector<std::u16string>> ChooseFiles(std::u16string_view title,
                                                                    std::u16string_view initialFolder,
                                                                    bool allowMany) = 0;
    // A folder; nullopt when the user cancels, an empty string when the choice has no path in the
    // file system.
    virtual std::optional<std::u16string> ChooseFolder(std::u16string_view title, std::u16string_view initialFolder) = 0;
};

// The folder a chooser opens in for a combo text: the directory of its first path whose directory
// exists, or the text as it is when there is none.
std::u16string InitialFolderOf(std::u16string_view comboText);

// allowMany: every path in double quotes, one space between them (also for a single path).
// Otherwise the one path as it is, quotes inside the name kept.
std::u16string FileChoiceText(const std::vector<std::u16string>& paths, bool allowMany);

// Asks the chooser, starting in the folder of the combo's text, and pushes the choice into the
// combo's history (PushComboHistory). Cancelling changes nothing; a folder choice without a path
// shows NoFolderPathMessage through the user interface and changes nothing.
void SelectFilesIntoCombo(ComboContents& combo, bool allowMany, FileChooser& chooser);
void SelectFolderIntoCombo(ComboContents& combo, FileChooser& chooser);

}  // namespace kelvora
