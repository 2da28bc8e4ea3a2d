// Window, text and list helpers on Qt Widgets: placing a window on the virtual desktop, testing a
// point against a widget's client area, putting UTF-16 text into a text view (also from a worker
// thread), filling a combo box, and keeping a combo box in the application profile.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/ComboProfile.h"
#include "desktop/IniProfile.h"

class QComboBox;
class QPoint;
class QTextEdit;
class QWidget;

namespace kelvora {

// Gives window the rectangle left, top, right, bottom (its client area, in global coordinates),
// grown to minWidth by minHeight and brought back to the virtual desktop's top-left corner when it
// lies wholly outside the desktop (PlaceWindowOnScreen). The desktop is Qt's virtual geometry with
// its real origin, so a window on a monitor left of the primary one stays where it is.
void MoveWindowOnScreen(QWidget* window, int left, int top, int right, int bottom, unsigned minWidth,
                        unsigned minHeight);

// Whether the global point lies in window's client area (left and top edges in, right and bottom
// edges out).
bool IsPointInClient(const QWidget* window, const QPoint& point);

// Replaces the whole content of control by length code units of text as plain text, read through
// RichEditStreamSource, and returns the number of code units taken (0 for no control).
//
// From a thread other than the control's, the call is handed to the control's thread and waits
// there until it is done, so text need only live for the call. The wait never deadlocks that
// thread: once CloseRichEditStreams(control) has run (a window calls it before it waits for its
// workers or goes away), waiting callers return 0 at once and later ones do not wait; nothing is
// shown then.
std::int64_t StreamTextToRichEdit(QTextEdit* control, const char16_t* text, std::size_t length);
// Call on the control's thread. Destroying the control closes its streams as well.
void CloseRichEditStreams(QTextEdit* control);

// Appends text, up to its first U+0000, at the end of control's content, leaving the cursor at the
// end; nothing else changes.
void AppendRichText(QTextEdit* control, const char16_t* text);

// Appends every string to combo's list in order (unsorted) and returns the number of strings.
int FillComboFromArray(const std::vector<std::u16string>& array, QComboBox* combo);

// The application profile: sections of the user's settings file kelvora.ini (SettingsFilePath),
// other lines of the file kept as they are.
class SettingsProfileStore final : public IniProfileStore {
public:
    SettingsProfileStore();
};

ComboContents ReadCombo(const QComboBox* combo);
// The list replaced by contents.items, then the edit text set.
void WriteCombo(QComboBox* combo, const ComboContents& contents);

void SaveComboToProfile(ProfileStore& profile, const QComboBox* combo, std::u16string_view section);
// Sets the text and appends the saved items to the list.
void LoadComboFromProfile(ProfileStore& profile, QComboBox* combo, std::u16string_view section);

}  // namespace kelvora
