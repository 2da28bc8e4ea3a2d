// The search window (kelvora --search): find a text or a regular expression in files and folders,
// each file read in its own encoding, replace it in place, and compare two files line by line.
// The pattern, replacement and files boxes keep their history across runs in kelvora.ini.
//
// Work runs on one worker thread, so the window stays responsive: the worker reads the files and
// hands hits, progress and notes to the window with queued calls, never waiting for it. Cancel
// stops the work between steps; closing the window cancels it and waits for the worker, which
// never waits for this thread, so closing cannot hang.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/CancelFlag.h"
#include "desktop/FileChoice.h"
#include "util/SearchDocument.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace kelvora {

// Profile sections of the three history boxes.
inline constexpr char16_t SearchPatternSection[] = u"SearchPattern";
inline constexpr char16_t SearchReplacementSection[] = u"SearchReplacement";
inline constexpr char16_t SearchFilesSection[] = u"SearchFiles";

class SearchWindow : public QWidget {
    Q_OBJECT

public:
    // chooser answers "Files…" and "Folder…" (the desktop's dialogs when null); confirm answers the
    // question before a replacement (a message box when empty). Both must outlive the window.
    explicit SearchWindow(FileChooser* chooser = nullptr, std::function<bool(const QString&)> confirm = {},
                          QWidget* parent = nullptr);
    ~SearchWindow() override;

    QComboBox* PatternBox() const { return patternBox_; }
    QComboBox* ReplacementBox() const { return replacementBox_; }
    QComboBox* FilesBox() const { return filesBox_; }
    QCheckBox* RegexBox() const { return regexBox_; }
    QCheckBox* IgnoreCaseBox() const { return ignoreCaseBox_; }
    QLineEdit* XPathField() const { return xpathField_; }
    QTreeWidget* HitList() const { return hitList_; }
    QPlainTextEdit* ReportView() const { return reportView_; }
    QLabel* StatusLabel() const { return status_; }
    bool IsWorking() const { return worker_.joinable(); }

public slots:
    void StartSearch();
    void StartReplace();
    void StartCompare();
    void Cancel();
    void ChooseFiles();
    void ChooseFolder();

signals:
    // Emitted on this thread when a search, a replacement (or its refusal) or a comparison ends.
    void WorkFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Job;
    bool PrepareJob(Job& job);
    void RunWorker(std::function<void()> work);
    void FinishWork(const QString& status);
    void SetWorking(bool working);
    // files: those with a match, each with its number of matches.
    void ConfirmReplacement(std::shared_ptr<Job> job, std::vector<std::pair<std::u16string, std::size_t>> files,
                            std::size_t hits);
    void StopWorker();
    void SaveHistory();

    // Worker side: queued to this window, which outlives the worker.
    void Post(std::function<void()> call);

    QComboBox* patternBox_;
    QComboBox* replacementBox_;
    QComboBox* filesBox_;
    QCheckBox* regexBox_;
    QCheckBox* ignoreCaseBox_;
    QLineEdit* xpathField_;
    QPushButton* searchButton_;
    QPushButton* replaceButton_;
    QPushButton* compareButton_;
    QPushButton* cancelButton_;
    QTabWidget* results_;
    QTreeWidget* hitList_;
    QPlainTextEdit* reportView_;
    QProgressBar* progress_;
    QLabel* status_;

    std::unique_ptr<FileChooser> ownChooser_;
    FileChooser* chooser_;
    std::function<bool(const QString&)> confirm_;
    CancelFlag cancel_{0};
    std::thread worker_;
    bool closing_ = false;
};

}  // namespace kelvora
