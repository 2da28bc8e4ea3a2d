/*
 * Shows modal message boxes, mapping the program's icon kinds to Qt's and keeping an arrow cursor
 * on top while a box is open.
 */
#include "app/gui/MessagePresenter.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace kelvora {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Plain: return QMessageBox::NoIcon;
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Stop: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Pushes an arrow over any busy cursor for its lifetime.
class ArrowCursorScope {
public:
    ArrowCursorScope() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursorScope() { QGuiApplication::restoreOverrideCursor(); }
    // Each object owns one entry of Qt's override cursor stack; a copy would pop a second one,
    // such as the busy cursor below.
    ArrowCursorScope(const ArrowCursorScope&) = delete;
    ArrowCursorScope& operator=(const ArrowCursorScope&) = delete;
};

}  // namespace

void ModalMessagePresenter::Present(QWidget* parent, MessageIcon icon, const QString& text) {
    QMessageBox box(BoxIcon(icon), QStringLiteral("Kelvora"), text, QMessageBox::Ok, parent);
    const ArrowCursorScope arrow;
    // Runs a nested event loop until the box is dismissed.
    box.exec();
}

}  // namespace kelvora
