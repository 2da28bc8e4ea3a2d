#include "app/gui/CSimilarityDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QShortcut>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "analysis/AnalysisRun.h"
#include "app/gui/DialogUnits.h"
#include "platform/qt/QtText.h"
#include "textfile/FileError.h"
#include "base/UserInterface.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

// The dialog's layout in dialog units: client area, then each control's position and size.
constexpr QSize ClientUnits(319, 89);
constexpr QRect LanguageListUnits(7, 7, 46, 46);  // the height includes the dropped-down list
constexpr QRect PathFieldUnits(7, 21, 305, 12);
constexpr QRect ProgressBarUnits(7, 38, 305, 8);
constexpr QRect SimilarLabelUnits(116, 53, 25, 8);
constexpr QRect UniqueLabelUnits(109, 71, 32, 8);
constexpr QRect SimilarCountUnits(144, 51, 32, 12);
constexpr QRect UniqueCountUnits(144, 69, 32, 12);
constexpr QRect SimilarShareUnits(176, 51, 28, 12);
constexpr QRect UniqueShareUnits(176, 69, 28, 12);

const char16_t HelpText[] =
    u"Kelvora 1.0\n\n"
    u"テキストファイルをこのウィンドウにドロップすると、ファイルの中のよく似た文を探します。"
    u"複数のファイルはドロップした順に一つずつ解析します。\n"
    u"左上のリストで本文の言語（日本語または English）を選んでください。\n\n"
    u"結果は入力ファイルと同じフォルダーに書き出されます。\n"
    u"・名前.sim.拡張子：よく似た文のグループ（グループの間は空行）\n"
    u"・名前.uni.拡張子：よく似た文のない文\n\n"
    u"ウィンドウには、類似文と非類似文の数と割合が表示されます。\n"
    u"コマンドラインで kelvora ファイル… と起動すると、そのファイルを解析します。";

// Dropped files are only read: never agree to a move, which would let the dragging program
// delete its originals.
Qt::DropAction ReadOnlyAction(Qt::DropActions possible) {
    if (possible & Qt::CopyAction) return Qt::CopyAction;
    if (possible & Qt::LinkAction) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Accepts a drag or drop that carries local files and can be copied or linked, as that action;
// returns the files (none when the event was ignored).
std::vector<std::filesystem::path> AcceptFileDrop(QDropEvent* event) {
    const Qt::DropAction action = ReadOnlyAction(event->possibleActions());
    std::vector<std::filesystem::path> paths = LocalFilePaths(event->mimeData());
    if (action == Qt::IgnoreAction || paths.empty()) {
        event->ignore();
        return {};
    }
    event->setDropAction(action);
    event->accept();
    return paths;
}

QLineEdit* MakeResultField(QWidget* parent, const char* id) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(id));
    field->setFrame(false);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return field;
}

// A label keeps the right edge its rectangle gives it and grows to the left when its text would
// not fit in the dialog font of this machine: both labels end where their fields begin.
QRect LabelRect(const QRect& placed, const QFontMetrics& metrics, const QString& text) {
    const int needed = metrics.horizontalAdvance(text);
    if (needed <= placed.width()) return placed;
    QRect grown = placed;
    grown.setLeft(placed.right() + 1 - needed);
    return grown;
}

}  // namespace

std::vector<std::filesystem::path> LocalFilePaths(const QMimeData* mimeData) {
    std::vector<std::filesystem::path> paths;
    if (mimeData == nullptr || !mimeData->hasUrls()) return paths;
    for (const QUrl& url : mimeData->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty()) continue;
        if (!url.host().isEmpty()) {
            paths.push_back(ToPath(url.toLocalFile()));
            continue;
        }
        // A file manager percent-encodes the name's bytes, which need not be UTF-8; decoding the
        // encoded path keeps them exactly, where toLocalFile() would replace what is not UTF-8.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        paths.emplace_back(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    return paths;
}

CSimilarityDlg::CSimilarityDlg(MessagePresenter& presenter, QWidget* parent)
    : QDialog(parent), presenter_(presenter) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(ToQString(DialogCaption));
    // Title and close button only: no minimise or maximise box, and a fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(DialogFont());
    const QFontMetrics metrics = fontMetrics();
    const DialogBaseUnits base = BaseUnitsOf(metrics);

    // Created in tab order: path field, result fields, language list.
    pathField_ = new QLineEdit(this);
    pathField_->setObjectName(QStringLiteral("1000"));
    pathField_->setReadOnly(true);
    pathField_->setGeometry(MapDialogRect(PathFieldUnits, base));

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("1001"));
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setGeometry(MapDialogRect(ProgressBarUnits, base));

    auto* similarLabel = new QLabel(ToQString(SimilarLabel), this);
    similarLabel->setGeometry(LabelRect(MapDialogRect(SimilarLabelUnits, base), metrics, similarLabel->text()));
    auto* uniqueLabel = new QLabel(ToQString(UniqueLabel), this);
    uniqueLabel->setGeometry(LabelRect(MapDialogRect(UniqueLabelUnits, base), metrics, uniqueLabel->text()));

    similarCountField_ = MakeResultField(this, "1003");
    similarCountField_->setGeometry(MapDialogRect(SimilarCountUnits, base));
    uniqueCountField_ = MakeResultField(this, "1004");
    uniqueCountField_->setGeometry(MapDialogRect(UniqueCountUnits, base));
    similarShareField_ = MakeResultField(this, "1005");
    similarShareField_->setGeometry(MapDialogRect(SimilarShareUnits, base));
    uniqueShareField_ = MakeResultField(this, "1006");
    uniqueShareField_->setGeometry(MapDialogRect(UniqueShareUnits, base));
    similarLabel->setBuddy(similarCountField_);
    uniqueLabel->setBuddy(uniqueCountField_);

    languageList_ = new QComboBox(this);
    languageList_->setObjectName(QStringLiteral("1007"));
    languageList_->addItem(ToQString(JapaneseItem));
    languageList_->addItem(ToQString(EnglishItem));
    languageList_->setCurrentIndex(0);
    // The closed list is as tall as the style wants, but never reaches down into the path field.
    QRect listRect = MapDialogRect(LanguageListUnits, base);
    listRect.setHeight(std::min(languageList_->sizeHint().height(), pathField_->y() - listRect.y() - 1));
    languageList_->setGeometry(listRect);

    // Files are dropped onto the dialog as a whole; the fields must not take them as text.
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CSimilarityDlg::ShowHelp);

    setFixedSize(MapDialogSize(ClientUnits, base));
}

void CSimilarityDlg::SetPathText(std::u16string_view path) {
    pathField_->setText(ToQString(path));
    pathField_->setCursorPosition(0);
}

int CSimilarityDlg::LanguageIndex() { return languageList_->currentIndex(); }

void CSimilarityDlg::SetProgressRange(int count) {
    // A range of 0..0 would turn the bar into a busy indicator that never stops: an empty list
    // shows an empty bar instead.
    progressBar_->setRange(0, std::max(count, 1));
    progressBar_->setValue(0);
}

void CSimilarityDlg::SetProgressPosition(int position) { progressBar_->setValue(position); }

void CSimilarityDlg::SetResultField(ResultField field, std::u16string_view text) {
    QLineEdit* edit = ResultFieldEdit(field);
    if (edit == nullptr) return;
    edit->setText(ToQString(text));
    edit->setCursorPosition(0);
}

void CSimilarityDlg::ShowMessage(std::u16string_view text) {
    // Notices of a run come in a plain box: text and OK, no icon.
    presenter_.Present(this, MessageIcon::Plain, ToQString(text));
}

// One pass of the event dispatcher without waiting, the smallest unit in which Qt delivers events
// (see AnalysisView): what was waiting when the pump began comes through, what that posts waits for
// the next pump. A maximum time would make it more, not less: processEvents with a time limit
// repeats the pass for as long as events keep coming within the limit.
void CSimilarityDlg::PumpOneMessage() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void CSimilarityDlg::OnDropFiles(const std::vector<std::filesystem::path>& paths) {
    // The settings file is read once per drop, so an edit to it takes effect with the next drop.
    const SplitModeChoice split = SplitModeSetting();
    if (split.invalidValue) ShowMessage(FormatMessage(UnknownSplitModeMessage, Utf8ToUtf16(*split.invalidValue)));
    for (const auto& path : paths) {
        // Closed during an earlier run of this list: the user has left, so start no more files.
        if (!isVisible()) break;
        try {
            AnalysisOptions options = AnalysisOptionsFromSettings();
            options.split = split.mode;
            RunAnalysis(*this, path, options);
        } catch (const FileError& error) {
            std::u16string text = FormatMessage(WriteFailedMessage, PathToUtf16(error.Path()));
            text += u'\n';
            text += Utf8ToUtf16(error.Reason());
            presenter_.Present(this, MessageIcon::Stop, ToQString(text));
            break;
        } catch (const std::exception& error) {
            // No exception may leave an event handler; the dialog stays usable.
            std::u16string text = FormatMessage(AnalysisFailedMessage, PathToUtf16(path));
            text += u'\n';
            text += Utf8ToUtf16(error.what());
            presenter_.Present(this, MessageIcon::Stop, ToQString(text));
            break;
        }
    }
    emit FilesAnalysed();
}

void CSimilarityDlg::QueueFiles(std::vector<std::filesystem::path> paths) {
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(paths)] { OnDropFiles(paths); }, Qt::QueuedConnection);
}

void CSimilarityDlg::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrop(event); }

void CSimilarityDlg::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrop(event); }

void CSimilarityDlg::dropEvent(QDropEvent* event) {
    std::vector<std::filesystem::path> paths = AcceptFileDrop(event);
    // A drop without local files does nothing. The files are analysed after the drop has
    // returned: the dragging program is released at once instead of waiting for every run, and a
    // drop made during a run is taken up by the run's next PumpOneMessage like any other event.
    if (!paths.empty()) QueueFiles(std::move(paths));
}

void CSimilarityDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Neither key closes the dialog; it closes through its close button only.
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CSimilarityDlg::ShowHelp() { presenter_.Present(this, MessageIcon::Information, ToQString(HelpText)); }

QLineEdit* CSimilarityDlg::ResultFieldEdit(ResultField field) const {
    switch (field) {
        case ResultField::SimilarCount: return similarCountField_;
        case ResultField::UniqueCount: return uniqueCountField_;
        case ResultField::SimilarShare: return similarShareField_;
        case ResultField::UniqueShare: return uniqueShareField_;
    }
    return nullptr;
}

}  // namespace kelvora
