/*
 * Carries out searches, replacements and comparisons as cycles between the window's thread and a
 * worker. A Start method reads the controls, RunWorker launches the thread, and the worker's last
 * queued call leads to FinishWork, which joins it and gives the buttons back. A replacement takes
 * two such passes, with ConfirmReplacement asking in between. A worker counts as running until it
 * is joined, even when its function has already returned, so each run has to end in a join on the
 * window's thread.
 */
#include "app/gui/SearchWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "app/gui/QtUserInterface.h"
#include "base/Utf.h"
#include "desktop/LineComparison.h"
#include "platform/qt/SelectionHelpers.h"
#include "platform/qt/WindowHelpers.h"
#include "util/PathHelpers.h"
#include "util/XmlNodeTexts.h"

namespace kelvora {
namespace {

// Units of text kept in front of a match; the list shows the match's own line of it.
constexpr std::int32_t HitContextLength = 40;

QComboBox* HistoryBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // Keeps Qt from adding the typed text by itself when Return is pressed; the methods that start
    // work call PushComboHistory for that.
    box->setInsertPolicy(QComboBox::NoInsert);
    // The size hint follows the fixed minimum length, so a long path in the history does not widen
    // the window.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(30);
    return box;
}

// The hit's line: its context cut at the nearest line breaks, the match in the middle.
QString LineOfHit(const SearchHit& hit) {
    std::u16string before = hit.before;
    // For a context of "one\ntwo " the last break is at 3, so four units go and "two " stays.
    // Without a break the whole context is kept, and a match that itself spans lines is not cut.
    if (auto cut = before.find_last_of(u"\r\n"); cut != std::u16string::npos) before.erase(0, cut + 1);
    std::u16string after = hit.after;
    if (auto cut = after.find_first_of(u"\r\n"); cut != std::u16string::npos) after.erase(cut);
    return ToQString(before + hit.match + after);
}

QString Plural(std::size_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

}  // namespace

// What a worker needs from the controls, copied on the window's thread because widgets may not be
// read from another one. The document is used by one thread at a time: PrepareJob sets its pattern
// before the worker starts, and ConfirmReplacement joins the scanning worker before the rewriting
// one gets the same job.
struct SearchWindow::Job {
    std::shared_ptr<SearchDocument> document = std::make_shared<SearchDocument>();
    bool regex = false;
    bool ignoreCase = false;
    std::u16string pathList;
    std::u16string replacement;
};

SearchWindow::SearchWindow(FileChooser* chooser, std::function<bool(const QString&)> confirm, QWidget* parent)
    : QWidget(parent), confirm_(std::move(confirm)) {
    setWindowTitle(QStringLiteral("Kelvora — Search"));
    // ownChooser_ is filled only when the caller gave no chooser; chooser_ points to the one in
    // use either way and owns nothing.
    if (!chooser) {
        ownChooser_ = std::make_unique<QtFileChooser>(this);
        chooser = ownChooser_.get();
    }
    chooser_ = chooser;

    patternBox_ = HistoryBox(this);
    replacementBox_ = HistoryBox(this);
    filesBox_ = HistoryBox(this);
    auto* filesButton = new QPushButton(QStringLiteral("&Files…"), this);
    auto* folderButton = new QPushButton(QStringLiteral("F&older…"), this);
    auto* filesRow = new QHBoxLayout;
    filesRow->addWidget(filesBox_, 1);
    filesRow->addWidget(filesButton);
    filesRow->addWidget(folderButton);

    regexBox_ = new QCheckBox(QStringLiteral("Regular e&xpression"), this);
    ignoreCaseBox_ = new QCheckBox(QStringLiteral("I&gnore case"), this);
    xpathField_ = new QLineEdit(this);
    xpathField_->setPlaceholderText(QStringLiteral("XML files: only the texts of these nodes, e.g. //title"));
    auto* optionsRow = new QHBoxLayout;
    optionsRow->addWidget(regexBox_);
    optionsRow->addWidget(ignoreCaseBox_);
    optionsRow->addWidget(new QLabel(QStringLiteral("XPath:"), this));
    optionsRow->addWidget(xpathField_, 1);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fi&nd:"), patternBox_);
    form->addRow(QStringLiteral("Replace &with:"), replacementBox_);
    // The row's field is a layout, for which QFormLayout sets no buddy, so the label is made by
    // hand to let its mnemonic reach the files box.
    auto* filesLabel = new QLabel(QStringLiteral("&In:"), this);
    filesLabel->setBuddy(filesBox_);
    form->addRow(filesLabel, filesRow);
    form->addRow(QString(), optionsRow);

    searchButton_ = new QPushButton(QStringLiteral("&Search"), this);
    searchButton_->setDefault(true);
    replaceButton_ = new QPushButton(QStringLiteral("&Replace…"), this);
    compareButton_ = new QPushButton(QStringLiteral("&Compare two files"), this);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(searchButton_);
    buttons->addWidget(replaceButton_);
    buttons->addWidget(compareButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);

    hitList_ = new QTreeWidget(this);
    hitList_->setColumnCount(3);
    hitList_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Line"), QStringLiteral("Match in its line")});
    hitList_->setRootIsDecorated(false);
    hitList_->setTextElideMode(Qt::ElideLeft);  // a long path keeps its file name in view
    hitList_->setUniformRowHeights(true);
    hitList_->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    hitList_->setColumnWidth(0, 260);
    hitList_->setColumnWidth(1, 50);
    reportView_ = new QPlainTextEdit(this);
    reportView_->setReadOnly(true);
    results_ = new QTabWidget(this);
    results_->addTab(hitList_, QStringLiteral("Hits"));
    results_->addTab(reportView_, QStringLiteral("Comparison"));

    progress_ = new QProgressBar(this);
    // An idle, empty bar; a range of 0 to 0 would show the busy animation instead.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    status_ = new QLabel(this);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(progress_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(results_, 1);
    layout->addLayout(statusRow);
    resize(760, 520);

    connect(searchButton_, &QPushButton::clicked, this, &SearchWindow::StartSearch);
    // Return in the pattern or the files box searches, as in a search field.
    connect(patternBox_->lineEdit(), &QLineEdit::returnPressed, this, &SearchWindow::StartSearch);
    connect(filesBox_->lineEdit(), &QLineEdit::returnPressed, this, &SearchWindow::StartSearch);
    connect(replaceButton_, &QPushButton::clicked, this, &SearchWindow::StartReplace);
    connect(compareButton_, &QPushButton::clicked, this, &SearchWindow::StartCompare);
    connect(cancelButton_, &QPushButton::clicked, this, &SearchWindow::Cancel);
    connect(filesButton, &QPushButton::clicked, this, &SearchWindow::ChooseFiles);
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
    connect(folderButton, &QPushButton::clicked, this, &SearchWindow::ChooseFolder);

    // The sections must stay paired with the same boxes as in SaveHistory, or a box would come
    // back with another one's entries.
    SettingsProfileStore profile;
    LoadComboFromProfile(profile, patternBox_, SearchPatternSection);
    LoadComboFromProfile(profile, replacementBox_, SearchReplacementSection);
    LoadComboFromProfile(profile, filesBox_, SearchFilesSection);
}

// Covers a window destroyed without a close event: the worker uses its members, and destroying a
// std::thread that is still joinable ends the program.
SearchWindow::~SearchWindow() { StopWorker(); }

void SearchWindow::closeEvent(QCloseEvent* event) {
    // Set before the worker is stopped, because calls it has already queued can still run after
    // the close. ConfirmReplacement then returns without asking, and the Start methods begin
    // nothing new.
    closing_ = true;
    StopWorker();
    SaveHistory();
    event->accept();
}

void SearchWindow::StopWorker() {
    // The flag goes first, so that the join waits for the current step and not for the whole list
    // of files. RunWorker clears it again for the next run.
    cancel_.store(1);
    if (worker_.joinable()) worker_.join();
}

void SearchWindow::SaveHistory() {
    SettingsProfileStore profile;
    SaveComboToProfile(profile, patternBox_, SearchPatternSection);
    SaveComboToProfile(profile, replacementBox_, SearchReplacementSection);
    SaveComboToProfile(profile, filesBox_, SearchFilesSection);
}

void SearchWindow::ChooseFiles() { SelectFilesIntoCombo(filesBox_, true, *chooser_); }

void SearchWindow::ChooseFolder() { SelectFolderIntoCombo(filesBox_, *chooser_); }

void SearchWindow::Cancel() {
    // Only asks for the stop. The buttons change back when the worker notices the flag and its
    // final call reaches FinishWork.
    cancel_.store(1);
    status_->setText(QStringLiteral("Cancelling…"));
}

void SearchWindow::Post(std::function<void()> call) {
    // Queued calls to one object run in the order they were posted, so the hits of the last file
    // are listed before the final status appears. Qt drops calls still pending when the window is
    // destroyed.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void SearchWindow::SetWorking(bool working) {
    searchButton_->setEnabled(!working);
    replaceButton_->setEnabled(!working);
    compareButton_->setEnabled(!working);
    cancelButton_->setEnabled(working);
    if (working) {
        progress_->setRange(0, 0);  // busy until the number of files is known
    } else {
        // Shows a full bar, after a cancelled run too, and ends the busy animation, which also
        // stays on through a run that found no files because its range is then 0 to 0.
        progress_->setRange(0, 1);
        progress_->setValue(1);
    }
}

void SearchWindow::RunWorker(std::function<void()> work) {
    // Assigning to a thread that is still joinable would end the program. The join also has to
    // come before the flag is cleared, or a worker that was told to stop could miss it.
    if (worker_.joinable()) worker_.join();
    cancel_.store(0);
    SetWorking(true);
    worker_ = std::thread([this, work = std::move(work)] {
        // Files that cannot be read are noted in the list, not put in front of the user one by one.
        WorkerMessages messages([this](std::u16string_view text) {
            // The note is converted to its own string before it is queued, since the text is only
            // a view, and the list item is made on the window's thread.
            Post([this, note = ToQString(text)] {
                auto* item = new QTreeWidgetItem(hitList_, {QString(), QString(), note});
                item->setForeground(2, Qt::darkRed);
            });
        });
        // Runs inside the lifetime of messages, so the sink stays in place until the work has
        // returned.
        work();
    });
}

// Mostly the target of a worker's last queued call, so the join waits just for the thread to wind
// up. The signal comes last: by then IsWorking is false, and a connected slot can start the next
// run.
void SearchWindow::FinishWork(const QString& status) {
    if (worker_.joinable()) worker_.join();
    SetWorking(false);
    status_->setText(status);
    emit WorkFinished();
}

// Fills the job from the controls, or returns false. The callers clear the previous results only
// after it succeeds, so a refused input leaves the old list in view.
bool SearchWindow::PrepareJob(Job& job) {
    const QString pattern = patternBox_->currentText();
    const QString files = filesBox_->currentText();
    if (pattern.isEmpty() || files.trimmed().isEmpty()) {
        status_->setText(QStringLiteral("Enter what to find and the files or folders to search."));
        return false;
    }
    PushComboHistory(patternBox_, FromQString(pattern));
    PushComboHistory(filesBox_, FromQString(files));
    job.regex = regexBox_->isChecked();
    job.ignoreCase = ignoreCaseBox_->isChecked();
    job.pathList = FromQString(files);
    const std::u16string xpath = FromQString(xpathField_->text().trimmed());
    if (!xpath.empty() && !IsValidXmlNodeQuery(xpath)) {
        status_->setText(QStringLiteral("Not a valid XPath: %1").arg(ToQString(xpath)));
        return false;
    }
    // On this thread: a pattern that does not compile is said in a message box.
    if (job.regex) return job.document->SetPattern(!job.ignoreCase, FromQString(pattern), xpath);
    // Plain text has nothing to compile, so this path cannot refuse the pattern. The case choice
    // is not passed here; Search and ReplaceInFile receive it with each call.
    job.document->SetTextPattern(FromQString(pattern), xpath);
    return true;
}

void SearchWindow::StartSearch() {
    // The disabled buttons are not enough, because Return in the pattern or files box also leads
    // here while a worker is running.
    if (IsWorking() || closing_) return;
    auto job = std::make_shared<Job>();
    if (!PrepareJob(*job)) return;
    hitList_->clear();
    results_->setCurrentWidget(hitList_);
    status_->setText(QStringLiteral("Searching…"));
    RunWorker([this, job] {
        std::vector<std::u16string> files;
        CollectFilePaths(cancel_, job->pathList, files, true, u"");
        // Replaces the busy animation with a counted range, now that the number of files is known.
        Post([this, count = files.size()] { progress_->setRange(0, static_cast<int>(count)); });
        std::size_t found = 0;
        std::size_t filesWithHits = 0;
        std::size_t done = 0;
        for (const auto& file : files) {
            // Checked between files; the same flag also goes into CollectFilePaths and Search.
            if (cancel_.load() != 0) break;
            std::vector<SearchHit> hits;
            job->document->Search(cancel_, Utf16ToPath(file), job->regex, !job->ignoreCase, hits, HitContextLength);
            // Binary files are passed over, as text searches do.
            if (job->document->text.find(u'\0') != std::u16string::npos) hits.clear();
            // Counted after the hits of binary files are dropped, so the totals agree with the
            // rows in the list.
            found += hits.size();
            filesWithHits += hits.empty() ? 0 : 1;
            ++done;
            // Each call carries its own copies of the path and of done, as the loop moves on
            // before the call runs. A file's rows are added in one go.
            Post([this, file, hits = std::move(hits), done] {
                QList<QTreeWidgetItem*> items;
                for (const auto& hit : hits) {
                    items.append(new QTreeWidgetItem(
                        {ToQString(file), QString::number(hit.line), LineOfHit(hit)}));
                }
                hitList_->addTopLevelItems(items);
                progress_->setValue(static_cast<int>(done));
            });
        }
        // Read on the worker, so the status tells how the loop ended even if Cancel is pressed
        // before the call runs. Three hits in one of five files read "3 hits in 1 file of 5
        // searched".
        const bool cancelled = cancel_.load() != 0;
        Post([this, found, filesWithHits, total = files.size(), cancelled] {
            FinishWork(QStringLiteral("%1 in %2 of %3 searched%4")
                           .arg(Plural(found, "hit", "hits"), Plural(filesWithHits, "file", "files"))
                           .arg(total)
                           .arg(cancelled ? QStringLiteral(" (cancelled)") : QString()));
        });
    });
}

void SearchWindow::StartReplace() {
    if (IsWorking() || closing_) return;
    auto job = std::make_shared<Job>();
    if (!PrepareJob(*job)) return;
    // Read before the scan, so editing the box meanwhile does not change what gets written. An
    // empty text is accepted and is not treated as missing input.
    job->replacement = FromQString(replacementBox_->currentText());
    PushComboHistory(replacementBox_, job->replacement);
    hitList_->clear();
    results_->setCurrentWidget(hitList_);
    status_->setText(QStringLiteral("Looking for what to replace…"));
    // First the files that hold a match, so that the question can name their number.
    RunWorker([this, job] {
        std::vector<std::u16string> files;
        CollectFilePaths(cancel_, job->pathList, files, true, u"");
        Post([this, count = files.size()] { progress_->setRange(0, static_cast<int>(count)); });
        std::vector<std::pair<std::u16string, std::size_t>> matching;
        std::size_t hitCount = 0;
        std::size_t done = 0;
        for (const auto& file : files) {
            if (cancel_.load() != 0) break;
            std::vector<SearchHit> hits;
            // No context is requested, as only the number of hits is used.
            job->document->Search(cancel_, Utf16ToPath(file), job->regex, !job->ignoreCase, hits, 0);
            // A file with a NUL in its text is left out here, so it is neither counted in the
            // question nor passed to the rewriting run.
            if (!hits.empty() && job->document->text.find(u'\0') == std::u16string::npos) {
                matching.emplace_back(file, hits.size());
                hitCount += hits.size();
            }
            ++done;
            Post([this, done] { progress_->setValue(static_cast<int>(done)); });
        }
        // A cancelled scan ends the run here without a question, since its list of files may be
        // incomplete.
        if (cancel_.load() != 0) {
            Post([this] { FinishWork(QStringLiteral("Cancelled; nothing was replaced.")); });
            return;
        }
        // The lambda is mutable so that the list can be moved out of it.
        Post([this, job, matching = std::move(matching), hitCount]() mutable {
            ConfirmReplacement(job, std::move(matching), hitCount);
        });
    });
}

void SearchWindow::ConfirmReplacement(std::shared_ptr<Job> job, std::vector<std::pair<std::u16string, std::size_t>> files,
                                      std::size_t hits) {
    // Joins without calling FinishWork: the operation goes on, so the buttons stay disabled and
    // WorkFinished is held back until a refusal or the second pass ends it.
    if (worker_.joinable()) worker_.join();
    if (closing_) return;
    if (files.empty()) {
        FinishWork(QStringLiteral("Nothing to replace."));
        return;
    }
    const QString question = QStringLiteral("Replace %1 in %2? Each file is rewritten in place in its own encoding.")
                                 .arg(Plural(hits, "match", "matches"), Plural(files.size(), "file", "files"));
    const bool yes = confirm_ ? confirm_(question)
                              : QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
    // Events are handled while the message box is open, so closing_ is tested again before a new
    // worker is started.
    if (!yes || closing_) {
        FinishWork(QStringLiteral("Nothing was replaced."));
        return;
    }
    status_->setText(QStringLiteral("Replacing…"));
    RunWorker([this, job, files = std::move(files)] {
        Post([this, count = files.size()] { progress_->setRange(0, static_cast<int>(count)); });
        std::size_t rewritten = 0;
        std::size_t failed = 0;
        std::size_t done = 0;
        for (const auto& [file, count] : files) {
            if (cancel_.load() != 0) break;
            // True means the file was not changed. The loop notes the reason and goes on, so one
            // failure does not hold up the other files.
            const bool failure =
                job->document->ReplaceInFile(cancel_, Utf16ToPath(file), job->regex, !job->ignoreCase, job->replacement);
            const QString note = failure ? QStringLiteral("not changed: %1").arg(QString::fromStdString(job->document->FailureReason()))
                                         : QStringLiteral("%1 replaced").arg(Plural(count, "match", "matches"));
            failed += failure ? 1 : 0;
            rewritten += failure ? 0 : 1;
            ++done;
            Post([this, file, note, failure, done] {
                auto* item = new QTreeWidgetItem(hitList_, {ToQString(file), QString(), note});
                if (failure) item->setForeground(2, Qt::darkRed);
                progress_->setValue(static_cast<int>(done));
            });
        }
        const bool cancelled = cancel_.load() != 0;
        // Files that a cancelled run did not reach are in neither count: with five files, one
        // failure and a stop before the fourth, it reports 2 files rewritten and 1 not changed.
        Post([this, rewritten, failed, cancelled] {
            FinishWork(QStringLiteral("%1 rewritten, %2 not changed%3")
                           .arg(Plural(rewritten, "file", "files"))
                           .arg(failed)
                           .arg(cancelled ? QStringLiteral(" (cancelled; no file is half-written)") : QString()));
        });
    });
}

void SearchWindow::StartCompare() {
    if (IsWorking() || closing_) return;
    const std::u16string pathList = FromQString(filesBox_->currentText());
    const std::vector<std::u16string> paths = SplitPathList(pathList);
    // The order in the box matters: the first path is loaded as the older file, the second as the
    // newer one.
    if (paths.size() != 2 || !FileExists(paths[0]) || !FileExists(paths[1])) {
        status_->setText(QStringLiteral("Choose two files to compare: the older one first (Files…)."));
        return;
    }
    PushComboHistory(filesBox_, pathList);
    reportView_->clear();
    results_->setCurrentWidget(reportView_);
    status_->setText(QStringLiteral("Comparing…"));
    RunWorker([this, paths] {
        // Both documents live and die on the worker; only the status and the report text go back
        // to the window.
        SearchDocument older;
        SearchDocument newer;
        older.LoadLines(cancel_, Utf16ToPath(paths[0]));
        newer.LoadLines(cancel_, Utf16ToPath(paths[1]));
        QString status;
        std::u16string report;
        // Tested before comparing, because a cancelled load may have left either list of lines
        // incomplete.
        if (cancel_.load() != 0) {
            status = QStringLiteral("Cancelled.");
        } else if (!CompareLineLists(older, newer)) {
            // A false result means the comparison was refused; the explanation is built from the
            // two line counts, and the report stays empty.
            status = ToQString(LineComparisonRefusal(older.Lines().size(), newer.Lines().size()));
        } else {
            report = older.comparisonReport;
            status = report.empty() ? QStringLiteral("No line of the first file was changed in the second.")
                                    : QStringLiteral("The lines of the first file that the second changed:");
        }
        Post([this, status, report = ToQString(report)] {
            reportView_->setPlainText(report);
            FinishWork(status);
        });
    });
}

}  // namespace kelvora
