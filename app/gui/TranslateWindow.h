// The translate window (kelvora --translate): a source text, the language pair, a switch per
// translation service and a text pane per service, each filled by its service's worker as soon as
// that service answers. The pair, the switches and the window's place are kept in kelvora.ini.
//
// Threads: WebTranslator runs one worker per switched-on service; each streams its result into
// its pane through StreamTextToRichEdit and waits until this thread has shown it. This thread
// therefore never waits for workers that may still stream: a new translation is refused until all
// have shown their results, and closing first closes the panes' streams (a waiting worker goes on
// without showing anything) and then hands the translator, with any workers still waiting on a
// slow service, to a thread of its own that lets them finish, so closing neither blocks nor cuts a
// worker off under its feet.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "translate/TranslationSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace kelvora {

inline constexpr char16_t TranslatePairSection[] = u"TranslatePair";
inline constexpr char16_t TranslateWindowSection[] = u"TranslateWindow";

// Translators handed off by closed windows whose workers have not finished yet. The program ends
// without waiting for them (they wait only on the network).
bool HandedOffTranslationsRunning();

class TranslateWindow : public QWidget {
    Q_OBJECT

public:
    explicit TranslateWindow(TranslationSettings settings, QWidget* parent = nullptr);
    ~TranslateWindow() override;

    QPlainTextEdit* SourceField() const { return source_; }
    QComboBox* PairBox() const { return pairBox_; }
    QCheckBox* ServiceSwitch(TranslationService service) const { return switches_[ServiceIndex(service)]; }
    QTextEdit* ResultPane(TranslationService service) const { return panes_[ServiceIndex(service)]; }
    QLabel* StatusLabel() const { return status_; }
    bool IsTranslating() const { return running_ > 0; }

    // On this thread, once a service's worker has put its result into the pane.
    void ServiceShown(TranslationService service);

public slots:
    void Paste();
    void StartTranslation();

signals:
    // Emitted when every switched-on service of a translation has shown its result.
    void TranslationFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Session;
    void SaveProfile();
    void CloseSession();

    QPlainTextEdit* source_;
    QComboBox* pairBox_;
    QPushButton* translateButton_;
    QLabel* status_;
    std::array<QCheckBox*, TranslationServiceCount> switches_{};
    std::array<QTextEdit*, TranslationServiceCount> panes_{};
    std::unique_ptr<Session> session_;
    int running_ = 0;
    bool closed_ = false;
};

}  // namespace kelvora
