/*
 * Handles each call by the thread it arrives on: the user-interface thread gets boxes and cursor
 * changes, while worker messages are passed on and worker cursor calls ignored.
 */
#include "app/gui/QtUserInterface.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <string>

#include "platform/qt/QtText.h"

namespace kelvora {
namespace {

thread_local std::function<void(std::u16string_view)>* workerSink = nullptr;

bool OnUserInterfaceThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

}  // namespace

void QtUserInterface::ShowMessage(std::u16string_view text) {
    if (!OnUserInterfaceThread()) {
        if (workerSink) {
            (*workerSink)(text);
        } else if (QCoreApplication* application = QCoreApplication::instance()) {
            // The text is copied because the view may be stale when the queued call runs; that
            // call then takes the box path below.
            QMetaObject::invokeMethod(
                application, [this, copy = std::u16string(text)] { ShowMessage(copy); }, Qt::QueuedConnection);
        }
        return;
    }
    presenter_.Present(QApplication::activeWindow(), MessageIcon::Plain, ToQString(text));
}

void QtUserInterface::BeginBusy() {
    if (OnUserInterfaceThread()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUserInterface::EndBusy() {
    if (OnUserInterfaceThread()) QGuiApplication::restoreOverrideCursor();
}

// The previous sink is saved before the body replaces it, so scopes can nest.
WorkerMessages::WorkerMessages(std::function<void(std::u16string_view)> sink)
    : sink_(std::move(sink)), previous_(workerSink) {
    workerSink = &sink_;
}

// Must run on the constructing thread, since workerSink is thread-local.
WorkerMessages::~WorkerMessages() { workerSink = previous_; }

}  // namespace kelvora
