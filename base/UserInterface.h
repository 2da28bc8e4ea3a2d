// The user-interface services that portable code needs: an OK-only message box and the busy
// cursor. The dialog shows a message box, the command line prints to standard error, and tests
// record what was said. With nothing installed, messages go to standard error.
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

class UserInterface {
public:
    virtual ~UserInterface() = default;
    virtual void ShowMessage(std::u16string_view text) = 0;
    // Nested calls are balanced by the caller; the cursor is busy while any are open.
    virtual void BeginBusy() {}
    virtual void EndBusy() {}
};

UserInterface& CurrentUserInterface();
// Installs an interface (not owned; it must outlive its use). Pass nullptr for the default.
void InstallUserInterface(UserInterface* userInterface);

// Shows the busy cursor for its own lifetime, restored on every exit, exceptions included.
class BusyCursor {
public:
    BusyCursor() { CurrentUserInterface().BeginBusy(); }
    ~BusyCursor() { CurrentUserInterface().EndBusy(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Replaces the first "%s" of a message pattern, as the message texts are written.
std::u16string FormatMessage(std::u16string_view pattern, std::u16string_view argument);

}  // namespace kelvora
