// How the dialog and the platform services put a message box in front of the user. The program
// shows modal boxes; tests plug in a presenter that only records, so that no test waits on a box.
#pragma once

#include <QString>

class QWidget;

namespace kelvora {

enum class MessageIcon {
    Plain,        // text and OK only: a notice of the run, such as a file that cannot be opened
    Information,  // help
    Stop,         // a failure that ended the files of a drop
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Shows text with an OK button only; returns once the user has dismissed it.
    virtual void Present(QWidget* parent, MessageIcon icon, const QString& text) = 0;
};

// A modal QMessageBox. While it waits for the user the pointer is an arrow, even when a file
// operation in progress has made it busy.
class ModalMessagePresenter final : public MessagePresenter {
public:
    void Present(QWidget* parent, MessageIcon icon, const QString& text) override;
};

}  // namespace kelvora
