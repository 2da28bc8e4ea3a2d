/*
 * Builds the translation window and carries one translation from the button to the panes and back.
 * StartTranslation sets running_ to the number of checked services and starts the translator. Each
 * worker then calls its PaneView, which streams the text into the pane and queues ServiceShown on
 * the window's thread, where running_ counts down to zero. Closing or destroying the window ends
 * in CloseSession, which detaches the views before the session is destroyed, either at once or on
 * a detached thread. Widgets, running_ and closed_ belong to the window's thread, so workers reach
 * them only through PaneView.
 */
#include "app/gui/TranslateWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <atomic>
#include <shared_mutex>
#include <string>
#include <thread>

#include "platform/qt/QtText.h"
#include "base/Utf.h"
#include "platform/qt/SelectionHelpers.h"
#include "platform/qt/WindowHelpers.h"
#include "translate/WebTranslator.h"

namespace kelvora {
namespace {

// Sessions passed to detached threads and not yet destroyed. It is atomic because the window's
// thread raises it and those threads lower it.
std::atomic<int> handedOff{0};

constexpr unsigned MinimumWidth = 480;
constexpr unsigned MinimumHeight = 360;

// Widening char by char is enough, since std::to_string yields only ASCII digits and a minus sign.
std::u16string Number(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// An empty note means there is nothing to explain. ServiceShown relies on this to fall back to the
// service's name.
QString OutcomeNote(ServiceOutcome outcome) {
    switch (outcome) {
    case ServiceOutcome::NotConfigured: return QStringLiteral("No host is set for this service in kelvora.ini.");
    case ServiceOutcome::UnsupportedPair: return QStringLiteral("This service does not offer the pair.");
    case ServiceOutcome::NoAnswer: return QStringLiteral("No answer from the service.");
    case ServiceOutcome::NoTranslation: return QStringLiteral("The answer held no translation.");
    default: return QString();
    }
}

}  // namespace

bool HandedOffTranslationsRunning() { return handedOff.load() > 0; }

// A pane as the translator's result view. ShowResult holds the shared lock while it streams; the
// window detaches the view by closing the pane's streams (which releases a waiting worker) and
// then taking the lock exclusively, after which no worker touches the pane or the window.
class PaneView final : public ResultView {
public:
    PaneView(TranslateWindow* window, QTextEdit* pane) : window_(window), pane_(pane) {}

    // Runs on a worker's thread. The shared lock is held for the whole stream, so Detach cannot
    // finish while the pane is still being written. An empty text still queues ServiceShown,
    // because a service without a result must be counted down too.
    void ShowResult(TranslationService service, std::u16string_view text) override {
        std::shared_lock lock(mutex_);
        if (!pane_) return;
        const std::int64_t shown = StreamTextToRichEdit(pane_, text.data(), text.size());
        if (shown == 0 && !text.empty()) return;  // streams closed: the window is going away
        // Dropped unrun when the window is gone by then.
        QMetaObject::invokeMethod(window_, [window = window_, service] { window->ServiceShown(service); },
                                  Qt::QueuedConnection);
    }

    // Runs on the window's thread. Taking the lock first would deadlock: a worker inside
    // ShowResult holds it while waiting for this very thread to show its text.
    void Detach() {
        CloseRichEditStreams(pane_);
        std::unique_lock lock(mutex_);
        pane_ = nullptr;
    }

private:
    std::shared_mutex mutex_;
    TranslateWindow* window_;
    QTextEdit* pane_;
};

struct TranslateWindow::Session {
    explicit Session(TranslationSettings settings) : translator(std::move(settings)) {}
    // Declared first, destroyed last: the translator's destructor waits for workers that use them.
    std::array<std::unique_ptr<PaneView>, TranslationServiceCount> views;
    WebTranslator translator;
};

TranslateWindow::TranslateWindow(TranslationSettings settings, QWidget* parent)
    : QWidget(parent), session_(std::make_unique<Session>(std::move(settings))) {
    setWindowTitle(QStringLiteral("Kelvora — Translate"));
    WebTranslator& translator = session_->translator;

    source_ = new QPlainTextEdit(this);
    source_->setPlaceholderText(QStringLiteral("Text to translate"));
    auto* pasteButton = new QPushButton(QStringLiteral("&Paste"), this);
    pairBox_ = new QComboBox(this);
    FillComboFromArray(translator.PairNames(), pairBox_);
    translateButton_ = new QPushButton(QStringLiteral("&Translate"), this);
    translateButton_->setDefault(true);
    auto* controls = new QHBoxLayout;
    controls->addWidget(pasteButton);
    controls->addWidget(new QLabel(QStringLiteral("Pair:"), this));
    controls->addWidget(pairBox_, 1);
    controls->addWidget(translateButton_);

    auto* switchesRow = new QHBoxLayout;
    auto* panesGrid = new QGridLayout;
    auto* panesBox = new QWidget(this);
    panesBox->setLayout(panesGrid);
    int index = 0;
    for (const TranslationService service : AllTranslationServices) {
        const QString name = ToQString(ServiceDisplayName(service));
        auto* serviceSwitch = new QCheckBox(name, this);
        const bool configured = translator.IsConfigured(service);
        serviceSwitch->setEnabled(configured);
        // Default for a first start: only Apertium is on, and only if it is configured. Saved
        // switches override this further down.
        serviceSwitch->setChecked(configured && service == TranslationService::Apertium);
        if (!configured) serviceSwitch->setToolTip(OutcomeNote(ServiceOutcome::NotConfigured));
        switchesRow->addWidget(serviceSwitch);
        switches_[ServiceIndex(service)] = serviceSwitch;

        auto* pane = new QTextEdit(this);
        pane->setReadOnly(true);
        pane->setPlaceholderText(name);
        panes_[ServiceIndex(service)] = pane;
        auto* group = new QGroupBox(name, panesBox);
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(pane);
        // Two panes to a row: index 2 lands in row 1, column 0, and index 3 in row 1, column 1.
        panesGrid->addWidget(group, index / 2, index % 2);
        ++index;

        // The session owns the view and the translator gets a plain pointer to it, so the view has
        // to live as long as the translator's workers.
        session_->views[ServiceIndex(service)] = std::make_unique<PaneView>(this, pane);
        translator.SetResultView(service, session_->views[ServiceIndex(service)].get());
    }
    switchesRow->addStretch(1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(source_);
    splitter->addWidget(panesBox);
    splitter->setStretchFactor(1, 2);
    status_ = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(switchesRow);
    layout->addWidget(splitter, 1);
    layout->addWidget(status_);

    connect(pasteButton, &QPushButton::clicked, this, &TranslateWindow::Paste);
    // Goes through close(), and so through closeEvent, which means the profile is saved as with
    // the window's own close button.
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
    connect(translateButton_, &QPushButton::clicked, this, &TranslateWindow::StartTranslation);

    // The remembered pair and place; a place that is off every monitor now comes back on screen.
    SettingsProfileStore profile;
    ComboContents remembered;
    LoadComboFromProfile(profile, TranslatePairSection, remembered);
    // findText gives -1 when the remembered pair is empty or no longer offered, and the default
    // pair is tried instead.
    if (const int at = pairBox_->findText(ToQString(remembered.text)); at >= 0) {
        pairBox_->setCurrentIndex(at);
    } else {
        pairBox_->setCurrentText(QStringLiteral("English to Spanish"));
    }
    for (const TranslationService service : AllTranslationServices) {
        // SaveProfile builds the same key. Change both together, or saved switches are no longer
        // found.
        const std::u16string key = u"switch_" + Utf8ToUtf16(ServiceKey(service));
        const std::u16string value = profile.ReadEntry(TranslateWindowSection, key);
        QCheckBox* serviceSwitch = switches_[ServiceIndex(service)];
        // An empty value means nothing was saved, so the default stays. A service that is not
        // configured stays off even if "1" was saved, as its disabled box could not be unchecked
        // by the user.
        if (!value.empty() && serviceSwitch->isEnabled()) serviceSwitch->setChecked(value == u"1");
    }
    bool placed = true;
    std::array<int, 4> edges{};
    const char16_t* names[] = {u"left", u"top", u"right", u"bottom"};
    for (std::size_t i = 0; i < edges.size(); ++i) {
        bool ok = false;
        edges[i] = ToQString(profile.ReadEntry(TranslateWindowSection, names[i])).toInt(&ok);
        // One missing or non-numeric edge discards the whole saved place, since a partial
        // rectangle is of no use.
        placed = placed && ok;
    }
    if (placed) {
        MoveWindowOnScreen(this, edges[0], edges[1], edges[2], edges[3], MinimumWidth, MinimumHeight);
    } else {
        resize(820, 640);
    }
}

// Covers a window destroyed without being closed; after closeEvent the call does nothing. It runs
// before QWidget deletes the child widgets, so the panes still exist while the views are detached.
TranslateWindow::~TranslateWindow() { CloseSession(); }

void TranslateWindow::Paste() {
    std::u16string text;
    if (GetClipboardText(text) > 0) source_->insertPlainText(ToQString(text));
}

// Refused while results are outstanding, because running_ can count only one translation at a
// time. SetEnabled is called for services that are off as well, so that a choice from an earlier
// run does not linger.
void TranslateWindow::StartTranslation() {
    if (running_ > 0 || !session_) return;
    WebTranslator& translator = session_->translator;
    int started = 0;
    for (const TranslationService service : AllTranslationServices) {
        const bool on = switches_[ServiceIndex(service)]->isChecked();
        translator.SetEnabled(service, on);
        if (on) {
            ++started;
            panes_[ServiceIndex(service)]->setPlainText(QStringLiteral("…"));
        }
    }
    if (started == 0) {
        status_->setText(QStringLiteral("Switch on at least one service."));
        return;
    }
    // With three services checked this is 3, and the button returns after three ServiceShown
    // calls. Each enabled service therefore has to report exactly once, failures included.
    running_ = started;
    translateButton_->setEnabled(false);
    status_->setText(QStringLiteral("Translating…"));
    translator.Translate(FromQString(source_->toPlainText()), FromQString(pairBox_->currentText()));
}

void TranslateWindow::ServiceShown(TranslationService service) {
    // A queued call can still arrive between closing and destruction, when the session is already
    // gone.
    if (closed_ || !session_) return;
    // A service that found nothing this time keeps its old result; the pane shows why instead.
    const ServiceOutcome outcome = session_->translator.Outcome(service);
    QTextEdit* pane = panes_[ServiceIndex(service)];
    // A placeholder is visible only in an empty pane, so the "…" set at the start has to go before
    // the note can be seen.
    if (outcome != ServiceOutcome::Translated) pane->setPlainText(QString());
    const QString note = OutcomeNote(outcome);
    pane->setPlaceholderText(note.isEmpty() ? ToQString(ServiceDisplayName(service)) : note);
    // Only the last service passes: from 3, the first two calls leave 2 and 1 and return, and the
    // third reaches 0.
    if (--running_ > 0) return;
    translateButton_->setEnabled(true);
    status_->setText(QStringLiteral("Done."));
    emit TranslationFinished();
}

void TranslateWindow::closeEvent(QCloseEvent* event) {
    SaveProfile();
    CloseSession();
    event->accept();
}

void TranslateWindow::SaveProfile() {
    SettingsProfileStore profile;
    // The chosen pair only: the list is the translator's and is filled afresh at every start.
    SaveComboToProfile(profile, TranslatePairSection, ComboContents{FromQString(pairBox_->currentText()), {}});
    for (const TranslationService service : AllTranslationServices) {
        const std::u16string key = u"switch_" + Utf8ToUtf16(ServiceKey(service));
        profile.WriteEntry(TranslateWindowSection, key, switches_[ServiceIndex(service)]->isChecked() ? u"1" : u"0");
    }
    const QRect area = geometry();
    // The edges are x plus width and y plus height. QRect::right() would be one less: for x 100
    // and width 820 this stores 920, not 919.
    profile.WriteEntry(TranslateWindowSection, u"left", Number(area.x()));
    profile.WriteEntry(TranslateWindowSection, u"top", Number(area.y()));
    profile.WriteEntry(TranslateWindowSection, u"right", Number(area.x() + area.width()));
    profile.WriteEntry(TranslateWindowSection, u"bottom", Number(area.y() + area.height()));
}

// Works once; later calls find session_ empty and return. Every view is detached before the
// session is destroyed or moved, so no worker touches a pane afterwards.
void TranslateWindow::CloseSession() {
    if (!session_) return;
    closed_ = true;
    for (auto& view : session_->views) view->Detach();
    // Zero means every started service has reported, so destroying the translator here does not
    // hold up the window on a slow service. A worker whose queued ServiceShown has not run yet
    // still counts, in which case the thread below simply ends sooner.
    if (running_ == 0) {
        session_.reset();
        return;
    }
    // Workers still wait on a service: they finish on a thread of their own.
    ++handedOff;
    std::thread([session = std::move(session_)]() mutable {
        // Destroyed explicitly, so that the wait for the workers is over before the counter drops.
        // Left to the lambda's own destruction, it would come after the decrement.
        session.reset();
        --handedOff;
    }).detach();
}

}  // namespace kelvora
