/*
 * Places widgets, writes text into text views and moves combo box contents to and from the
 * profile. Text for a view is written on the view's own thread; a worker registers a
 * StreamRequest, queues a call to that thread and sleeps until the request is done or abandoned.
 * The request states, the pending requests and the sets of closed and watched controls are shared
 * between threads under gateMutex, and gateChanged wakes the waiters. Combo boxes pass through
 * ComboContents, so the profile code needs no widget.
 */
#include "platform/qt/WindowHelpers.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "base/Settings.h"
#include "desktop/RichEditStream.h"
#include "desktop/WindowPlacement.h"
#include "platform/qt/QtText.h"

namespace kelvora {
namespace {

ScreenRect VirtualDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0, 0, 0};
    const QRect area = screen->virtualGeometry();
    // Right and bottom are exclusive, unlike QRect::right() and bottom(): an area at x = -1920
    // with width 3840 ends at 1920, not 1919.
    return {area.x(), area.y(), area.x() + area.width(), area.y() + area.height()};
}

// The bytes a control asks for at a time; the text goes through RichEditStreamSource in pieces of
// this size.
constexpr std::int32_t StreamBufferBytes = 4096;

std::int64_t StreamOnOwnThread(QTextEdit* control, const char16_t* text, std::size_t length) {
    StreamSource source{text, length};
    QString content;
    content.reserve(static_cast<qsizetype>(length));
    std::uint8_t buffer[StreamBufferBytes];
    for (;;) {
        std::int32_t written = 0;
        RichEditStreamSource(source, buffer, StreamBufferBytes, written);
        if (written == 0) break;
        // written counts bytes and QString counts code units, so a full buffer of 4096 bytes adds
        // 2048.
        content.append(reinterpret_cast<const QChar*>(buffer), written / 2);
    }
    control->setPlainText(content);
    return content.size();
}

// Cross-thread hand-offs: a worker waits on its own request until the control's thread has done it
// or the control's streams are closed, which abandons every request still waiting. One lock for all
// controls: hand-offs are rare and short.
struct StreamRequest {
    bool done = false;
    bool abandoned = false;
    std::int64_t result = 0;
};

std::mutex gateMutex;
std::condition_variable gateChanged;
std::set<const QTextEdit*> closedControls;
std::set<const QTextEdit*> watchedControls;
std::multimap<const QTextEdit*, std::shared_ptr<StreamRequest>> pendingRequests;

// Under gateMutex.
void AbandonRequests(const QTextEdit* control) {
    auto [first, last] = pendingRequests.equal_range(control);
    // The waiters hold their own shared_ptr, so a request outlives its entry here and the flag can
    // still be read after the erase.
    for (auto at = first; at != last; ++at) at->second->abandoned = true;
    pendingRequests.erase(first, last);
    gateChanged.notify_all();
}

// The caller holds gateMutex. Several workers may wait on one control, so the entry is found by
// its request and not by the control alone.
void FinishRequest(const QTextEdit* control, const std::shared_ptr<StreamRequest>& request) {
    auto [first, last] = pendingRequests.equal_range(control);
    for (auto at = first; at != last; ++at) {
        if (at->second == request) {
            pendingRequests.erase(at);
            break;
        }
    }
}

// A destroyed control drops the hand-offs queued to it unrun; their waiters are released here.
// Connecting is thread-safe, so a worker may set this up as well.
void WatchControl(QTextEdit* control) {
    {
        std::lock_guard lock(gateMutex);
        // The insert doubles as the test for a first call; without it repeated calls would pile up
        // connections to the same control.
        if (!watchedControls.insert(control).second) return;
    }
    // By the time destroyed is emitted the QTextEdit part is already gone, so the pointer serves
    // only as a key. Dropping it from both sets lets a later control at the same address start
    // open and be watched anew.
    QObject::connect(control, &QObject::destroyed, [control] {
        std::lock_guard lock(gateMutex);
        AbandonRequests(control);
        closedControls.erase(control);
        watchedControls.erase(control);
    });
}

}  // namespace

void MoveWindowOnScreen(QWidget* window, int left, int top, int right, int bottom, unsigned minWidth,
                        unsigned minHeight) {
    if (!window) return;
    const ScreenRect placed = PlaceWindowOnScreen({left, top, right, bottom}, minWidth, minHeight, VirtualDesktop());
    window->setGeometry(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top);
    window->update();
}

bool IsPointInClient(const QWidget* window, const QPoint& point) {
    if (!window) return false;
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    const ScreenRect client{origin.x(), origin.y(), origin.x() + window->width(), origin.y() + window->height()};
    return IsPointInRect(client, {point.x(), point.y()});
}

std::int64_t StreamTextToRichEdit(QTextEdit* control, const char16_t* text, std::size_t length) {
    if (!control) return 0;
    // Queueing to the current thread and then waiting would block for good, so the text is written
    // directly. This path does not look at closedControls.
    if (QThread::currentThread() == control->thread()) {
        WatchControl(control);
        return StreamOnOwnThread(control, text, length);
    }
    WatchControl(control);
    auto request = std::make_shared<StreamRequest>();
    {
        std::lock_guard lock(gateMutex);
        // The test and the registration share one lock with CloseRichEditStreams: a request is
        // either refused here or already listed when closing abandons the list.
        if (closedControls.count(control) != 0) return 0;
        pendingRequests.emplace(control, request);
    }
    // text is captured as a bare pointer, which holds because the worker stays in this call until
    // the request is done or abandoned. The request is shared because an abandoned worker may
    // return before the queued call runs.
    QMetaObject::invokeMethod(
        control,
        [control, request, text, length] {
            {
                std::lock_guard lock(gateMutex);
                // Abandoned since: the worker has gone on, and text may be gone with it.
                if (request->abandoned) return;
            }
            // gateMutex is not held while the text is written, so hand-offs to other controls can
            // go on meanwhile.
            const std::int64_t result = StreamOnOwnThread(control, text, length);
            std::lock_guard lock(gateMutex);
            FinishRequest(control, request);
            request->result = result;
            request->done = true;
            gateChanged.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(gateMutex);
    // gateChanged serves all controls, so a wake-up may concern another request; the condition is
    // tested again each time.
    gateChanged.wait(lock, [&] { return request->done || request->abandoned; });
    return request->done ? request->result : 0;
}

void CloseRichEditStreams(QTextEdit* control) {
    if (!control) return;
    WatchControl(control);
    std::lock_guard lock(gateMutex);
    // The control is marked closed before the lock is released, so workers that arrive later
    // return 0 instead of waiting.
    closedControls.insert(control);
    AbandonRequests(control);
}

void AppendRichText(QTextEdit* control, const char16_t* text) {
    if (!control || !text) return;
    std::u16string_view view(text);
    QTextCursor cursor = control->textCursor();
    // Moving to the end also drops any selection in this copy of the cursor; otherwise insertText
    // would replace the selected text.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToQString(view));
    cursor.movePosition(QTextCursor::End);
    control->setTextCursor(cursor);
}

int FillComboFromArray(const std::vector<std::u16string>& array, QComboBox* combo) {
    if (combo) {
        for (const auto& text : array) combo->insertItem(combo->count(), ToQString(text));
    }
    // The count is that of the array, even when combo is null and nothing was inserted.
    return static_cast<int>(array.size());
}

SettingsProfileStore::SettingsProfileStore() : IniProfileStore(SettingsFilePath()) {}

ComboContents ReadCombo(const QComboBox* combo) {
    ComboContents contents;
    if (!combo) return contents;
    contents.text = FromQString(combo->currentText());
    for (int i = 0; i < combo->count(); ++i) contents.items.push_back(FromQString(combo->itemText(i)));
    return contents;
}

void WriteCombo(QComboBox* combo, const ComboContents& contents) {
    if (!combo) return;
    combo->clear();
    for (const auto& item : contents.items) combo->addItem(ToQString(item));
    // The text comes after the list because adding the first item to an empty combo box makes it
    // current and changes the text shown. A fixed list can only select a matching item; without a
    // match findText gives -1, which selects nothing.
    if (combo->isEditable()) {
        combo->setEditText(ToQString(contents.text));
    } else {
        combo->setCurrentIndex(combo->findText(ToQString(contents.text)));
    }
}

void SaveComboToProfile(ProfileStore& profile, const QComboBox* combo, std::u16string_view section) {
    if (combo) SaveComboToProfile(profile, section, ReadCombo(combo));
}

void LoadComboFromProfile(ProfileStore& profile, QComboBox* combo, std::u16string_view section) {
    if (!combo) return;
    // The present items are read first because WriteCombo replaces the whole list.
    ComboContents contents = ReadCombo(combo);
    LoadComboFromProfile(profile, section, contents);
    WriteCombo(combo, contents);
}

}  // namespace kelvora
