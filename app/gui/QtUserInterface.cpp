#include "app/gui/QtUserInterface.h"

#include <QApplication>
#include <QGuiApplication>

#include "app/gui/QtText.h"

namespace kelvora {

void QtUserInterface::ShowMessage(std::u16string_view text) {
    presenter_.Present(QApplication::activeWindow(), MessageIcon::Plain, ToQString(text));
}

void QtUserInterface::BeginBusy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

void QtUserInterface::EndBusy() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace kelvora
