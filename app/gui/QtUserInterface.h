// The user-interface services of the portable code on Qt: message boxes through a presenter, and
// the busy cursor as an application-wide override cursor. The application installs one at
// start-up; the cursor is restored by the BusyCursor scopes of the core on every exit.
#pragma once

#include "app/gui/MessagePresenter.h"
#include "base/UserInterface.h"

namespace kelvora {

class QtUserInterface final : public UserInterface {
public:
    explicit QtUserInterface(MessagePresenter& presenter) : presenter_(presenter) {}

    // A plain box, text and OK only, over the active window (or none).
    void ShowMessage(std::u16string_view text) override;
    void BeginBusy() override;
    void EndBusy() override;

private:
    MessagePresenter& presenter_;
};

}  // namespace kelvora
