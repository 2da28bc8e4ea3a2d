// The user-interface services of the portable code on Qt: message boxes through a presenter, and
// the busy cursor as an application-wide override cursor. The application installs one at
// start-up; the cursor is restored by the BusyCursor scopes of the core on every exit.
//
// The tool windows run file work on worker threads, where Qt widgets must not be touched: there a
// message goes to the thread's WorkerMessages sink (the window's own list), or, with none, is
// queued to a message box on the user-interface thread, and the busy cursor is left alone (the
// windows show a progress bar instead).
#pragma once

#include <functional>
#include <string_view>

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

// Routes the messages of the calling (worker) thread to sink for its lifetime. The sink runs on
// that thread and must hand the text on without waiting for the user-interface thread.
class WorkerMessages {
public:
    explicit WorkerMessages(std::function<void(std::u16string_view)> sink);
    ~WorkerMessages();
    WorkerMessages(const WorkerMessages&) = delete;
    WorkerMessages& operator=(const WorkerMessages&) = delete;

private:
    std::function<void(std::u16string_view)> sink_;
    std::function<void(std::u16string_view)>* previous_;
};

}  // namespace kelvora
