// The analysis dialog driven as a user drives it: drops, keys and the language list, headless
// (QT_QPA_PLATFORM=offscreen). Message boxes go to a recording presenter, so no test waits on one.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/gui/CSimilarityApp.h"
#include "app/gui/CSimilarityDlg.h"
#include "app/gui/DialogUnits.h"
#include "platform/qt/QtText.h"
#include "app/gui/QtUserInterface.h"
#include "platform/icu/IcuEncodingService.h"
#include "segment/SegmentationSettings.h"
#include "base/UserInterface.h"

namespace kelvora {
namespace {

// One sentence per line, so that the counts do not depend on the sentence splitters.
const QStringList AlphaLines = {
    QStringLiteral("今日は天気が良いので公園まで散歩に行きます。"),
    QStringLiteral("今日は天気が良いので公園まで散歩に行きました。"),
    QStringLiteral("明日の会議は午後三時から始まる予定です。"),
};
// No two of these are alike, so all four count as unique. Tests use the file when a run must show
// 0 similar sentences.
const QStringList BetaLines = {
    QStringLiteral("猫が窓辺で静かに眠っている。"),
    QStringLiteral("駅前の本屋は夜九時に閉まります。"),
    QStringLiteral("新しい自転車を買うために貯金をしている。"),
    QStringLiteral("この川の水はとても冷たくて澄んでいる。"),
};
// Two pairs that differ in one character each, then a sentence on its own: 4 of 5 similar gives
// 80.0%, 1 of 5 gives 20.0%.
const QStringList GammaLines = {
    QStringLiteral("私は毎朝コーヒーを一杯飲みます。"),   QStringLiteral("私は毎朝コーヒーを二杯飲みます。"),
    QStringLiteral("図書館で歴史の本を三冊借りました。"), QStringLiteral("図書館で歴史の本を五冊借りました。"),
    QStringLiteral("週末は家族と海へ出かけるつもりです。"),
};

// The four result fields as the text they show, brackets and percent sign included. Strings are
// needed because a file without sentences shows "(-)" instead of a number.
struct Figures {
    const char* similarCount;
    const char* similarShare;
    const char* uniqueCount;
    const char* uniqueShare;
};
// The first two lines of alpha form a pair and the third stands alone: 2 of 3 is 66.7%, 1 of 3 is
// 33.3%.
constexpr Figures AlphaFigures{"2", "(66.7%)", "1", "(33.3%)"};
constexpr Figures BetaFigures{"0", "(0.0%)", "4", "(100.0%)"};
constexpr Figures GammaFigures{"4", "(80.0%)", "1", "(20.0%)"};

struct RecordedMessage {
    MessageIcon icon;
    QString text;
    bool busy;  // the wait cursor was up when the box was asked for
};

// Present returns at once where a real box would block, so a run that reports something carries on
// straight away and the test looks at the list afterwards.
class RecordingPresenter : public MessagePresenter {
public:
    void Present(QWidget*, MessageIcon icon, const QString& text) override {
        // Null when no override cursor is set, so the pointer has to be tested before its shape is
        // read.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        messages.push_back({icon, text, cursor != nullptr && cursor->shape() == Qt::WaitCursor});
    }
    // In the order of the calls. The presenter lives as long as the test object, so init() empties
    // this list before each test.
    std::vector<RecordedMessage> messages;
};

// The real dialog, noting in order what the runs ask of it.
class RecordingDlg : public CSimilarityDlg {
public:
    using CSimilarityDlg::CSimilarityDlg;

    // Logs the bare file name, because the temporary folder in front of it is different for each
    // test. The entry is made before the base class acts and marks the start of a file's run.
    void SetPathText(std::u16string_view path) override {
        log << QStringLiteral("path ") + QFileInfo(ToQString(path)).fileName();
        CSimilarityDlg::SetPathText(path);
    }
    int LanguageIndex() override {
        // The base class is asked first, so the logged index is the very one the run receives: 0
        // for the first list entry, 1 for the second.
        const int index = CSimilarityDlg::LanguageIndex();
        log << QStringLiteral("language %1").arg(index);
        return index;
    }
    void SetResultField(ResultField field, std::u16string_view text) override {
        // One field out of the four is logged, so a run that reaches its figures adds a single
        // "similar N" entry. Logging the others would lengthen every expected list below.
        if (field == ResultField::SimilarCount) log << QStringLiteral("similar ") + ToQString(text);
        CSimilarityDlg::SetResultField(field, text);
    }

    // Starts empty for each test, since init() builds a new dialog. Drops made within one test add
    // to the same list.
    QStringList log;
};

// Builds the bytes expected in a result file. An empty text still gives the two mark bytes, so an
// expected file without sentences is two bytes long, not zero.
QByteArray Utf16LeWithBom(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    // Goes by UTF-16 code units, so a character outside the basic plane comes out as its two
    // surrogates in order. The low byte goes first: U+4ECA becomes CA 4E.
    for (QChar unit : text) {
        bytes.append(static_cast<char>(unit.unicode() & 0xFF));
        bytes.append(static_cast<char>(unit.unicode() >> 8));
    }
    return bytes;
}

// A file that cannot be opened reads as empty. A missing result file therefore still fails a
// comparison with Utf16LeWithBom, which returns at least the two mark bytes.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drag and drop events keep a bare pointer to the mime data and do not own it, so the caller must
// hold the returned object until the last event using it has been handled.
std::unique_ptr<QMimeData> UrlMime(const QList<QUrl>& urls) {
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration, with init() and cleanup()
// around each test and around each row of a test that has a _data function. A new test has to be
// declared there to be run.
class CSimilarityDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void MapsDialogUnitsToPixels_data();
    void MapsDialogUnitsToPixels();
    void InitialStateOfEveryControl();
    void LayoutFollowsTheTemplate();
    void ThreeDroppedFilesAreAnalysedInDropOrder();
    void DropWithoutLocalFilesDoesNothing_data();
    void DropWithoutLocalFilesDoesNothing();
    void OnlyLocalFilesOfAMixedDropAreAnalysed();
    void DroppedNameThatIsNotUtf8IsAnalysed();
    void DragsAreAcceptedAsCopiesOnly_data();
    void DragsAreAcceptedAsCopiesOnly();
    void EnterAndEscapeDoNothing();
    void LanguageSwitchAffectsOnlyTheNextFile();
    void DropDuringARunStartsNestedRuns();
    void PumpLetsThroughOnlyWhatWasWaiting();
    void UnwritableResultFileStopsTheDrop();
    void UnopenableFileIsReportedAndTheNextAnalysed();
    void ClosingDuringARunStartsNoFurtherFiles();
    void EmptyFileLeavesTheProgressBarStill();
    void HelpKeyShowsHelp();
    void NoticeBoxIsPlain();
    void SplitSettingIsReadAtEachDrop();
    void CommandLineFilesAreMadeAbsolute();

private:
    // Writes the lines into the test's folder and returns the full path, or an empty string when
    // the file cannot be opened.
    QString WriteFixture(const QString& name, const QStringList& lines);
    QString Path(const QString& name) const { return directory_->filePath(name); }
    // Sends a drop of the URLs; true when the dialog took it and its files have been analysed.
    // duringRun is called once the drop has been taken, before its files are analysed.
    bool DropAndWait(const QList<QUrl>& urls, const std::function<void()>& duringRun = {});
    // Finds a control by its object name, which is its numeric id as text. The result is null when
    // no child has both that name and type T.
    template <typename T>
    T* Control(const char* id) const {
        return dialog_->findChild<T*>(QLatin1String(id));
    }
    // The comparisons in these two helpers return from the helper alone: after a mismatch the test
    // is marked as failed, but its remaining lines still run.
    void CheckFigures(const Figures& expected);
    void CheckResultFiles(const QString& name, const QString& similar, const QString& unique);

    // Shared by the dialog and the user interface object, so messages from either end up in one
    // list. Members are destroyed in reverse order, so it outlasts both of them.
    RecordingPresenter presenter_;
    std::unique_ptr<QtUserInterface> userInterface_;
    std::unique_ptr<QTemporaryDir> directory_;
    // Declared after the folder and the presenter so that it is destroyed before them. Owned here,
    // it also survives being closed by a test.
    std::unique_ptr<RecordingDlg> dialog_;
};

// Runs once, before the first dialog exists. The encoding service and the user interface are
// installed for the whole program, not per dialog, so they need no renewal in init().
void CSimilarityDlgTest::initTestCase() {
    InstallIcuEncodingService();
    userInterface_ = std::make_unique<QtUserInterface>(presenter_);
    // Passed as a bare pointer: userInterface_ keeps the ownership, and cleanupTestCase()
    // withdraws the pointer before the object is destroyed.
    InstallUserInterface(userInterface_.get());
}

void CSimilarityDlgTest::cleanupTestCase() {
    InstallUserInterface(nullptr);
    OverrideSegmentationDumpPath(std::nullopt);
}

// Gives each test its own folder, settings location and dialog. The folder comes first because
// both paths set below lie in it, and the dialog comes last so that it already finds them in
// place.
void CSimilarityDlgTest::init() {
    presenter_.messages.clear();
    directory_ = std::make_unique<QTemporaryDir>();
    QVERIFY(directory_->isValid());
    // The user's own settings file must not change what a test sees.
    qputenv("XDG_CONFIG_HOME", Path(QStringLiteral("config")).toLocal8Bit());
    // English mode writes a diagnostic copy: keep it out of the user's cache.
    OverrideSegmentationDumpPath(ToPath(Path(QStringLiteral("segmentation-dump.txt"))));
    dialog_ = std::make_unique<RecordingDlg>(presenter_);
    dialog_->show();
    // Waits until the window system has really shown the window, so that the tests start from a
    // visible dialog.
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
}

// Undoes init() in reverse: the dialog goes before the folder its files lie in. The cursor check
// comes last because a failing QCOMPARE returns at once and would skip any release placed after
// it.
void CSimilarityDlgTest::cleanup() {
    qunsetenv("XDG_CONFIG_HOME");
    dialog_.reset();
    directory_.reset();
    // Every busy cursor pushed by a run has been taken back, whatever happened in it.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QString CSimilarityDlgTest::WriteFixture(const QString& name, const QStringList& lines) {
    QFile file(Path(name));
    if (!file.open(QIODevice::WriteOnly)) return {};
    // UTF-8 with a byte order mark: the encoding is certain, whatever detection makes of short texts.
    file.write("\xEF\xBB\xBF");
    // The last line gets its newline too. An empty list leaves a file holding nothing but the
    // three mark bytes, which is what the empty file test relies on.
    for (const QString& line : lines) file.write((line + u'\n').toUtf8());
    return file.fileName();
}

// Sends the enter and drop events straight to the dialog, then runs an event loop until the files
// are done or ten seconds have passed. False can mean either that the drop was refused or that the
// time ran out.
bool CSimilarityDlgTest::DropAndWait(const QList<QUrl>& urls, const std::function<void()>& duringRun) {
    const auto mime = UrlMime(urls);
    // Must exist before the drop is sent, and duringRun may queue events but not process them:
    // wait() looks for a signal that arrives after it has started, so one emitted earlier would
    // make it time out.
    QSignalSpy finished(dialog_.get(), &CSimilarityDlg::FilesAnalysed);
    const QPoint at = dialog_->rect().center();
    // A move is offered along with the copy, as many file managers do. The dialog has to pick the
    // copy itself.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &drop);
    // Leaving here without waiting matters, because a refused drop starts no run and the wait
    // would use up its full ten seconds.
    if (!drop.isAccepted()) return false;
    if (duringRun) duringRun();
    return finished.wait(10000);
}

// The ids do not run in reading order: 1003 and 1005 are the count and share of similar sentences,
// 1004 and 1006 those of unique ones.
void CSimilarityDlgTest::CheckFigures(const Figures& expected) {
    QCOMPARE(Control<QLineEdit>("1003")->text(), QString::fromUtf8(expected.similarCount));
    QCOMPARE(Control<QLineEdit>("1005")->text(), QString::fromUtf8(expected.similarShare));
    QCOMPARE(Control<QLineEdit>("1004")->text(), QString::fromUtf8(expected.uniqueCount));
    QCOMPARE(Control<QLineEdit>("1006")->text(), QString::fromUtf8(expected.uniqueShare));
}

// Takes the fixture's name without its extension: "alpha" stands for alpha.txt and leads to
// alpha.sim.txt and alpha.uni.txt. Whole files are compared, byte order mark and line ends
// included.
void CSimilarityDlgTest::CheckResultFiles(const QString& name, const QString& similar, const QString& unique) {
    QCOMPARE(ReadAll(Path(name + QStringLiteral(".sim.txt"))), Utf16LeWithBom(similar));
    QCOMPARE(ReadAll(Path(name + QStringLiteral(".uni.txt"))), Utf16LeWithBom(unique));
}

void CSimilarityDlgTest::MapsDialogUnitsToPixels_data() {
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QRect>("pixels");
    // Halves round up: 7 * 6 / 4 = 10.5 gives 11, and the right edge 312 * 6 / 4 = 468.
    QTest::newRow("path field, 6x12") << 6 << 12 << QRect(7, 21, 305, 12) << QRect(11, 32, 457, 18);
    // Horizontal units are multiplied by baseX / 4, vertical ones by baseY / 8. Here both factors
    // are 2, so nothing is rounded: left 14, right edge 624, and a width of 610 between them.
    QTest::newRow("path field, 8x16") << 8 << 16 << QRect(7, 21, 305, 12) << QRect(14, 42, 610, 24);
    // Edges are converted, not sizes: 1003 and 1005 meet at 176 units and so meet in pixels.
    QTest::newRow("similar count, 7x13") << 7 << 13 << QRect(144, 51, 32, 12) << QRect(252, 83, 56, 19);
    // The left edge is 176 * 7 / 4 = 308, which is also where the count field ends (252 + 56).
    // Vertically 82.875 rounds to 83 and 102.375 to 102, which leaves a height of 19.
    QTest::newRow("similar share, 7x13") << 7 << 13 << QRect(176, 51, 28, 12) << QRect(308, 83, 49, 19);
    // Top 38 * 13 / 8 = 61.75 gives 62 and bottom 46 * 13 / 8 = 74.75 gives 75, hence 13. The left
    // edge 12.25 rounds down to 12, and the right edge is exactly 546.
    QTest::newRow("progress bar, 7x13") << 7 << 13 << QRect(7, 38, 305, 8) << QRect(12, 62, 534, 13);
}

void CSimilarityDlgTest::MapsDialogUnitsToPixels() {
    QFETCH(int, baseX);
    QFETCH(int, baseY);
    QFETCH(QRect, units);
    QFETCH(QRect, pixels);
    // In the 6x12 row the two ways of converting differ: the edges 11 and 468 give a width of 457,
    // while 305 * 6 / 4 = 457.5 taken alone would round to 458.
    QCOMPARE(MapDialogRect(units, {baseX, baseY}), pixels);
    // Sizes round halves up as well: 319 * 6 / 4 = 478.5 gives 479 and 89 * 12 / 8 = 133.5 gives
    // 134. This does not depend on the row and is simply repeated with each.
    QCOMPARE(MapDialogSize(QSize(319, 89), {6, 12}), QSize(479, 134));
}

void CSimilarityDlgTest::InitialStateOfEveryControl() {
    QCOMPARE(dialog_->windowTitle(), QStringLiteral("Kelvora 1.0"));
    const Qt::WindowFlags flags = dialog_->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal limits are what keeps the user from resizing the window.
    QCOMPARE(dialog_->minimumSize(), dialog_->maximumSize());
    QVERIFY(dialog_->acceptDrops());

    // The dialog font can show the Japanese texts, at 9 points.
    const QFontInfo font(dialog_->font());
    QVERIFY2(QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::Japanese), qPrintable(font.family()));
    QCOMPARE(dialog_->font().pointSize(), 9);

    auto* path = Control<QLineEdit>("1000");
    QVERIFY(path != nullptr);
    QVERIFY(path->isReadOnly());
    QVERIFY(path->hasFrame());
    QVERIFY(path->text().isEmpty());

    auto* progress = Control<QProgressBar>("1001");
    QVERIFY(progress != nullptr);
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 0);
    QVERIFY(!progress->isTextVisible());

    // Unlike the path field, the four result fields can be typed into and have no frame.
    for (const char* id : {"1003", "1004", "1005", "1006"}) {
        auto* field = Control<QLineEdit>(id);
        QVERIFY2(field != nullptr, id);
        QVERIFY2(!field->isReadOnly(), id);
        QVERIFY2(!field->hasFrame(), id);
        QVERIFY2(field->alignment() & Qt::AlignRight, id);
        QVERIFY2(field->text().isEmpty(), id);
    }

    // The order of the entries matters beyond the display: their index is what LanguageIndex()
    // returns and what the logs below show as "language 0" and "language 1".
    auto* language = Control<QComboBox>("1007");
    QVERIFY(language != nullptr);
    QVERIFY(!language->isEditable());
    QCOMPARE(language->count(), 2);
    QCOMPARE(language->itemText(0), QStringLiteral("日本語"));
    QCOMPARE(language->itemText(1), QStringLiteral("English"));
    QCOMPARE(language->currentIndex(), 0);

    QStringList labels;
    // Both lists are sorted before they are compared, so the order in which the labels were
    // created is of no account.
    for (auto* label : dialog_->findChildren<QLabel*>()) labels << label->text();
    labels.sort();
    QStringList expectedLabels{QStringLiteral("類似文："), QStringLiteral("非類似文：")};
    expectedLabels.sort();
    QCOMPARE(labels, expectedLabels);

    // Drops go to the dialog as a whole: no field takes a file's URL as text.
    for (QWidget* child : dialog_->findChildren<QWidget*>()) {
        QVERIFY2(!child->acceptDrops(), qPrintable(child->objectName()));
    }

    // Tab order: path field, the four result fields, the language list.
    QStringList tabOrder;
    // The focus chain is a ring through all widgets of the window, including those the Tab key
    // skips. Starting at the path field puts it first in the list, and coming back to it ends the
    // loop.
    QWidget* widget = path;
    do {
        if (widget->focusPolicy() & Qt::TabFocus) tabOrder << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != path);
    QCOMPARE(tabOrder, (QStringList{"1000", "1003", "1004", "1005", "1006", "1007"}));
}

// Recomputes each place from dialog units with the base units of the font in use, so the test
// holds for whichever Japanese font the machine provides.
void CSimilarityDlgTest::LayoutFollowsTheTemplate() {
    const DialogBaseUnits base = BaseUnitsOf(dialog_->fontMetrics());
    QCOMPARE(dialog_->size(), MapDialogSize(QSize(319, 89), base));
    // The language list and the labels are missing from this table because they follow looser
    // rules, checked separately below.
    const struct {
        const char* id;
        QRect units;
    } placed[] = {
        {"1000", QRect(7, 21, 305, 12)},   {"1001", QRect(7, 38, 305, 8)},    {"1003", QRect(144, 51, 32, 12)},
        {"1004", QRect(144, 69, 32, 12)},  {"1005", QRect(176, 51, 28, 12)}, {"1006", QRect(176, 69, 28, 12)},
    };
    for (const auto& control : placed) {
        QCOMPARE(Control<QWidget>(control.id)->geometry(), MapDialogRect(control.units, base));
    }
    // The closed language list sits at the template's corner above the path field.
    const QRect list = Control<QWidget>("1007")->geometry();
    // Just the corner is compared: the template's rectangle is 46 units high and would reach down
    // to 53, far past the top of the path field at 21.
    QCOMPARE(list.topLeft(), MapDialogRect(QRect(7, 7, 46, 46), base).topLeft());
    QVERIFY(list.bottom() < Control<QWidget>("1000")->geometry().top());

    // The labels end where their fields begin and show their whole text.
    const QRect firstField = Control<QWidget>("1003")->geometry();
    for (auto* label : dialog_->findChildren<QLabel*>()) {
        QVERIFY(label->geometry().right() < firstField.left());
        // The label column ends at 116 + 25 = 141 units, three short of the fields at 144. Left
        // edges are not compared, so a label may grow leftwards when its text needs the room.
        QCOMPARE(label->geometry().right(), MapDialogRect(QRect(116, 53, 25, 8), base).right());
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    }
    for (QWidget* child : dialog_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(dialog_->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
}

void CSimilarityDlgTest::ThreeDroppedFilesAreAnalysedInDropOrder() {
    const QString alpha = WriteFixture(QStringLiteral("alpha.txt"), AlphaLines);
    const QString beta = WriteFixture(QStringLiteral("beta.txt"), BetaLines);
    const QString gamma = WriteFixture(QStringLiteral("gamma.txt"), GammaLines);
    QVERIFY(DropAndWait({QUrl::fromLocalFile(alpha), QUrl::fromLocalFile(beta), QUrl::fromLocalFile(gamma)}));

    // The three entries of a file stand together: its path is shown, the language is read, and the
    // count is filled in before the next file's path appears.
    QCOMPARE(dialog_->log, (QStringList{"path alpha.txt", "language 0", "similar 2", "path beta.txt", "language 0",
                                        "similar 0", "path gamma.txt", "language 0", "similar 4"}));
    QVERIFY(presenter_.messages.empty());
    QCOMPARE(Control<QLineEdit>("1000")->text(), gamma);
    CheckFigures(GammaFigures);
    // The bar stays on the last sentence of the last file.
    QCOMPARE(Control<QProgressBar>("1001")->maximum(), 5);
    // Positions count from zero, so the fifth and last sentence of gamma leaves the value at 4
    // under a maximum of 5.
    QCOMPARE(Control<QProgressBar>("1001")->value(), 4);

    const QString nl = QStringLiteral("\n");
    // In the .sim.txt file a group of similar sentences has one per line and is closed by a blank
    // line, hence the second newline. The .uni.txt file lists its sentences without blank lines.
    CheckResultFiles(QStringLiteral("alpha"), AlphaLines[0] + nl + AlphaLines[1] + nl + nl, AlphaLines[2] + nl);
    // Without similar sentences the .sim.txt file is still written and holds just the byte order
    // mark.
    CheckResultFiles(QStringLiteral("beta"), QString(), BetaLines.join(nl) + nl);
    CheckResultFiles(QStringLiteral("gamma"),
                     GammaLines[0] + nl + GammaLines[1] + nl + nl + GammaLines[2] + nl + GammaLines[3] + nl + nl,
                     GammaLines[4] + nl);
}

void CSimilarityDlgTest::DropWithoutLocalFilesDoesNothing_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::newRow("no URLs") << QList<QUrl>();
    QTest::newRow("a web page") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/text.txt"))};
    QTest::newRow("an empty URL") << QList<QUrl>{QUrl()};
}

// The drop is sent although the enter event was refused, so both handlers have to turn the data
// down on their own.
void CSimilarityDlgTest::DropWithoutLocalFilesDoesNothing() {
    QFETCH(QList<QUrl>, urls);
    const auto mime = UrlMime(urls);
    QSignalSpy finished(dialog_.get(), &CSimilarityDlg::FilesAnalysed);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &drop);
    QVERIFY(!drop.isAccepted());
    // Accepted files are analysed from the event loop, after the drop event has returned. A run
    // started by mistake would get its chance here, which gives the count of 0 its meaning.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog_->log.isEmpty());
    QVERIFY(presenter_.messages.empty());
    QVERIFY(Control<QLineEdit>("1000")->text().isEmpty());
}

void CSimilarityDlgTest::OnlyLocalFilesOfAMixedDropAreAnalysed() {
    const QString beta = WriteFixture(QStringLiteral("beta.txt"), BetaLines);
    QVERIFY(DropAndWait({QUrl(QStringLiteral("https://example.org/alpha.txt")), QUrl::fromLocalFile(beta)}));
    // The web address leaves no entry at all: it is passed over before a run starts, not tried and
    // reported.
    QCOMPARE(dialog_->log, (QStringList{"path beta.txt", "language 0", "similar 0"}));
    CheckFigures(BetaFigures);
}

void CSimilarityDlgTest::DroppedNameThatIsNotUtf8IsAnalysed() {
    // A file manager sends the name's bytes percent-encoded: here テスト in Shift_JIS.
    const std::string directory = ToPath(directory_->path()).native();
    const std::string stem = directory + "/\x83\x65\x83\x58\x83\x67";
    // WriteFixture takes its name as a QString, which cannot carry these bytes, so the file is
    // written under a plain name and then renamed through std::filesystem.
    const QString alpha = WriteFixture(QStringLiteral("alpha.txt"), AlphaLines);
    std::filesystem::rename(ToPath(alpha), stem + ".txt");
    // QTemporaryDir cannot name these files to remove them.
    const auto removeOddFiles = qScopeGuard([&stem] {
        // The guard also runs when a failed check leaves the test early. Removing a file that was
        // never written just returns false, so the list may name results that do not exist yet.
        for (const char* suffix : {".txt", ".sim.txt", ".uni.txt"}) std::filesystem::remove(stem + suffix);
    });
    // The slash is exempt from the encoding so that the folders stay separate. Bytes that are
    // plain letters stay as they are: 83 65 becomes "%83e".
    const QByteArray encoded = QByteArray::fromStdString(stem + ".txt").toPercentEncoding("/");
    const QUrl url(QStringLiteral("file://") + QString::fromLatin1(encoded));
    // Checked apart from the dialog, so that a failure tells whether the path was lost while
    // decoding the URL or later in the run.
    QCOMPARE(LocalFilePaths(UrlMime({url}).get()), (std::vector<std::filesystem::path>{stem + ".txt"}));

    QVERIFY(DropAndWait({url}));
    QVERIFY(presenter_.messages.empty());
    CheckFigures(AlphaFigures);
    // Existence is as far as this goes, because CheckResultFiles builds its paths from a QString
    // and could not name these files.
    QVERIFY(std::filesystem::exists(stem + ".sim.txt"));
    QVERIFY(std::filesystem::exists(stem + ".uni.txt"));
}

// The possible column is what the dragging program offers, the action column what the dialog must
// choose from it. For refused rows the action is never compared.
void CSimilarityDlgTest::DragsAreAcceptedAsCopiesOnly_data() {
    QTest::addColumn<bool>("localFile");
    QTest::addColumn<int>("possible");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("action");
    // A move would let the dragging program delete the original once the drop is done.
    QTest::newRow("file, copy or move") << true << int(Qt::CopyAction | Qt::MoveAction) << true << int(Qt::CopyAction);
    QTest::newRow("file, link only") << true << int(Qt::LinkAction) << true << int(Qt::LinkAction);
    // With a move as the sole offer there is nothing harmless to choose, so the dialog has to
    // refuse the file altogether.
    QTest::newRow("file, move only") << true << int(Qt::MoveAction) << false << int(Qt::IgnoreAction);
    QTest::newRow("web page") << false << int(Qt::CopyAction) << false << int(Qt::IgnoreAction);
}

void CSimilarityDlgTest::DragsAreAcceptedAsCopiesOnly() {
    QFETCH(bool, localFile);
    QFETCH(int, possible);
    QFETCH(bool, accepted);
    QFETCH(int, action);
    const QString alpha = WriteFixture(QStringLiteral("alpha.txt"), AlphaLines);
    const auto mime =
        UrlMime({localFile ? QUrl::fromLocalFile(alpha) : QUrl(QStringLiteral("https://example.org/alpha.txt"))});
    const auto actions = Qt::DropActions::fromInt(possible);

    QDragEnterEvent enter(QPoint(10, 10), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    if (accepted) QCOMPARE(int(enter.dropAction()), action);

    QSignalSpy finished(dialog_.get(), &CSimilarityDlg::FilesAnalysed);
    QDropEvent drop(QPointF(10, 10), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    if (accepted) {
        QCOMPARE(int(drop.dropAction()), action);
        // The run has to end inside the test, since cleanup() destroys the dialog and the folder
        // that the run is working with.
        QVERIFY(finished.wait(10000));
        CheckFigures(AlphaFigures);
    }
}

// A QDialog normally closes on Escape, and Enter presses its default button. Here neither key may
// do anything, whichever control has the focus.
void CSimilarityDlgTest::EnterAndEscapeDoNothing() {
    // Keyboard focus takes effect only in an active window, so without this setFocus() below would
    // not give the target the focus.
    dialog_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    Control<QLineEdit>("1003")->setText(QStringLiteral("7"));
    // The null entry stands for the dialog itself.
    const char* targets[] = {nullptr, "1000", "1003", "1007"};
    for (const char* id : targets) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QWidget* target = id ? Control<QWidget>(id) : static_cast<QWidget*>(dialog_.get());
            target->setFocus();
            QTest::keyClick(target, key);
            const QString where = QStringLiteral("%1, key %2").arg(id ? id : "dialog").arg(int(key), 0, 16);
            QVERIFY2(dialog_->isVisible(), qPrintable(where));
            // Both checks are needed: a rejected dialog also has the result 0 and is given away by
            // being hidden, while an accepted one would have the result 1.
            QVERIFY2(dialog_->result() == 0, qPrintable(where));
        }
    }
    QCOMPARE(Control<QLineEdit>("1003")->text(), QStringLiteral("7"));
    QCOMPARE(Control<QComboBox>("1007")->currentIndex(), 0);
    QVERIFY(presenter_.messages.empty());
}

void CSimilarityDlgTest::LanguageSwitchAffectsOnlyTheNextFile() {
    const QString alpha = WriteFixture(QStringLiteral("alpha.txt"), AlphaLines);
    const QString beta = WriteFixture(QStringLiteral("beta.txt"), BetaLines);
    auto* language = Control<QComboBox>("1007");
    // The user picks "English" while the first file is being analysed: the event waits in the
    // queue behind the drop and comes through the run's first PumpOneMessage.
    QVERIFY(DropAndWait({QUrl::fromLocalFile(alpha), QUrl::fromLocalFile(beta)}, [language] {
        QMetaObject::invokeMethod(
            language, [language] { QTest::keyClick(language, Qt::Key_Down); }, Qt::QueuedConnection);
    }));
    QCOMPARE(language->currentIndex(), 1);
    // The key press is handled after alpha's run has read the index, so alpha keeps 0 although the
    // list already shows "English". Beta reads the index anew and gets 1.
    QCOMPARE(dialog_->log, (QStringList{"path alpha.txt", "language 0", "similar 2", "path beta.txt", "language 1",
                                        "similar 0"}));
    CheckFigures(BetaFigures);
}

void CSimilarityDlgTest::DropDuringARunStartsNestedRuns() {
    // Twenty sentences: the run lets events through at sentences 0, 8 and 16.
    const QString repeated = WriteFixture(QStringLiteral("repeated.txt"),
                                          QStringList(20, QStringLiteral("同じ文がここに何度も繰り返し書かれています。")));
    const QString beta = WriteFixture(QStringLiteral("beta.txt"), BetaLines);

    // DropAndWait does not fit here, because it returns after the first signal. Two drops overlap,
    // and one spy has to count both endings.
    QSignalSpy finished(dialog_.get(), &CSimilarityDlg::FilesAnalysed);
    const auto first = UrlMime({QUrl::fromLocalFile(repeated)});
    QDragEnterEvent firstEnter(QPoint(10, 10), Qt::CopyAction, first.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &firstEnter);
    QDropEvent firstDrop(QPointF(10, 10), Qt::CopyAction, first.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &firstDrop);
    QVERIFY(firstDrop.isAccepted());
    // The second drop arrives while the first file is being analysed.
    const auto second = UrlMime({QUrl::fromLocalFile(beta)});
    // Posted events must be allocated with new, as Qt deletes them after delivery. The mime data
    // stays with the test and must live until both events have been handled.
    QCoreApplication::postEvent(dialog_.get(), new QDragEnterEvent(QPoint(10, 10), Qt::CopyAction, second.get(),
                                                                   Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(dialog_.get(), new QDropEvent(QPointF(10, 10), Qt::CopyAction, second.get(),
                                                              Qt::LeftButton, Qt::NoModifier));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);

    // The nested run started and finished inside the first one, which then resumed and ended last.
    QCOMPARE(dialog_->log, (QStringList{"path repeated.txt", "language 0", "path beta.txt", "language 0", "similar 0",
                                        "similar 20"}));
    // The shared controls show whichever run wrote them last.
    QCOMPARE(Control<QLineEdit>("1000")->text(), beta);
    // The path and the bar's range are set as a run starts, so beta, which started last,
    // determines them. The figures are filled in at the end, so they come from the repeated file.
    QCOMPARE(Control<QProgressBar>("1001")->maximum(), 4);
    CheckFigures({"20", "(100.0%)", "0", "(0.0%)"});
    // Each run kept its own data.
    const QString nl = QStringLiteral("\n");
    CheckResultFiles(QStringLiteral("beta"), QString(), BetaLines.join(nl) + nl);
    // Twenty equal sentences make one group, so there is a single blank line, after the last of
    // them.
    QCOMPARE(ReadAll(Path(QStringLiteral("repeated.sim.txt"))),
             Utf16LeWithBom(QStringList(20, QStringLiteral("同じ文がここに何度も繰り返し書かれています。")).join(nl) + nl + nl));
    QVERIFY(presenter_.messages.empty());
}

// Qt cannot let exactly one event through; a pump lets through what was waiting when it began,
// never what that posts, so one pump cannot go on delivering without end.
void CSimilarityDlgTest::PumpLetsThroughOnlyWhatWasWaiting() {
    QCoreApplication::processEvents();  // nothing left over from showing the dialog
    QStringList ran;
    // Queues a named step on the dialog. The step notes its name when it is delivered and then
    // calls the optional follow-up, which is an empty function unless one is given.
    const auto post = [this, &ran](const QString& name, std::function<void()> then = {}) {
        QMetaObject::invokeMethod(
            dialog_.get(), [&ran, name, then] { ran << name; if (then) then(); }, Qt::QueuedConnection);
    };
    // The follow-up posts while the pump is delivering, which is exactly the case that must wait
    // for the next pump.
    post(QStringLiteral("first"), [&] { post(QStringLiteral("posted by first")); });
    post(QStringLiteral("second"));
    dialog_->PumpOneMessage();
    QCOMPARE(ran, (QStringList{"first", "second"}));
    dialog_->PumpOneMessage();
    QCOMPARE(ran, (QStringList{"first", "second", "posted by first"}));
}

void CSimilarityDlgTest::UnwritableResultFileStopsTheDrop() {
    const QString alpha = WriteFixture(QStringLiteral("alpha.txt"), AlphaLines);
    const QString beta = WriteFixture(QStringLiteral("beta.txt"), BetaLines);
    const QString gamma = WriteFixture(QStringLiteral("gamma.txt"), GammaLines);
    // A folder where the result file should go cannot be replaced by a file, even by root.
    QVERIFY(QDir(directory_->path()).mkdir(QStringLiteral("beta.sim.txt")));

    QVERIFY(DropAndWait({QUrl::fromLocalFile(alpha), QUrl::fromLocalFile(beta), QUrl::fromLocalFile(gamma)}));

    QCOMPARE(presenter_.messages.size(), std::size_t{1});
    const RecordedMessage& message = presenter_.messages.front();
    QCOMPARE(message.icon, MessageIcon::Stop);
    // The message has two lines: which file could not be written, and the system's own text for
    // the error, here that the target is a directory.
    QCOMPARE(message.text, Path(QStringLiteral("beta.sim.txt")) + QStringLiteral(" に書き込めませんでした。\n") +
                               QString::fromLocal8Bit(std::strerror(EISDIR)));
    // The file after the failing one was not analysed; the one before it was.
    QCOMPARE(dialog_->log, (QStringList{"path alpha.txt", "language 0", "similar 2", "path beta.txt", "language 0",
                                        "similar 0"}));
    QVERIFY(QFile::exists(Path(QStringLiteral("alpha.sim.txt"))));
    // The similar sentences are written first, and a failure there leaves the second file
    // unwritten too.
    QVERIFY(!QFile::exists(Path(QStringLiteral("beta.uni.txt"))));
    QVERIFY(!QFile::exists(Path(QStringLiteral("gamma.sim.txt"))));
    QVERIFY(!QFile::exists(Path(QStringLiteral("gamma.uni.txt"))));
    // The figures had been filled before the write failed.
    CheckFigures(BetaFigures);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // The dialog is still open and takes the next drop.
    QVERIFY(dialog_->isVisible());
    // The failure ended that one drop and left nothing behind: gamma, skipped before, is now
    // analysed, and the message count stays at 1.
    QVERIFY(DropAndWait({QUrl::fromLocalFile(gamma)}));
    CheckFigures(GammaFigures);
    QVERIFY(QFile::exists(Path(QStringLiteral("gamma.uni.txt"))));
    QCOMPARE(presenter_.messages.size(), std::size_t{1});
}

// The counterpart to the unwritable result: a file that cannot be read gets a plain notice and is
// skipped, while the rest of the drop goes on.
void CSimilarityDlgTest::UnopenableFileIsReportedAndTheNextAnalysed() {
    const QString missing = Path(QStringLiteral("missing.txt"));
    const QString alpha = WriteFixture(QStringLiteral("alpha.txt"), AlphaLines);
    QVERIFY(DropAndWait({QUrl::fromLocalFile(missing), QUrl::fromLocalFile(alpha)}));

    QCOMPARE(presenter_.messages.size(), std::size_t{1});
    QCOMPARE(presenter_.messages.front().icon, MessageIcon::Plain);
    QCOMPARE(presenter_.messages.front().text, missing + QStringLiteral(" を開けませんでした。"));
    // The file was being opened, so the cursor was busy.
    QVERIFY(presenter_.messages.front().busy);
    QVERIFY(!QFile::exists(Path(QStringLiteral("missing.sim.txt"))));
    CheckFigures(AlphaFigures);
}

void CSimilarityDlgTest::ClosingDuringARunStartsNoFurtherFiles() {
    const QString alpha = WriteFixture(QStringLiteral("alpha.txt"), AlphaLines);
    const QString beta = WriteFixture(QStringLiteral("beta.txt"), BetaLines);
    RecordingDlg* dialog = dialog_.get();
    QVERIFY(DropAndWait({QUrl::fromLocalFile(alpha), QUrl::fromLocalFile(beta)}, [dialog] {
        // Queued rather than called, so that the close arrives while alpha is being analysed.
        // Called directly, it would come before the first file had started.
        QMetaObject::invokeMethod(dialog, [dialog] { dialog->close(); }, Qt::QueuedConnection);
    }));
    // The run that was going on finished whole; the next file was not started.
    QCOMPARE(dialog_->log, (QStringList{"path alpha.txt", "language 0", "similar 2"}));
    QVERIFY(QFile::exists(Path(QStringLiteral("alpha.uni.txt"))));
    QVERIFY(!QFile::exists(Path(QStringLiteral("beta.sim.txt"))));
}

void CSimilarityDlgTest::EmptyFileLeavesTheProgressBarStill() {
    const QString empty = WriteFixture(QStringLiteral("empty.txt"), {});
    QVERIFY(DropAndWait({QUrl::fromLocalFile(empty)}));
    // A range of 0..0 would make the bar an endless busy indicator.
    auto* progress = Control<QProgressBar>("1001");
    QVERIFY(progress->maximum() > progress->minimum());
    QCOMPARE(progress->value(), 0);
    // With no sentences there is no total to divide by, so the shares show a dash instead of a
    // percentage.
    CheckFigures({"0", "(-)", "0", "(-)"});
}

void CSimilarityDlgTest::HelpKeyShowsHelp() {
    dialog_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    // The help text goes through the same presenter as the errors, so it is recorded here and no
    // box opens.
    QTest::keyClick(dialog_.get(), Qt::Key_F1);
    QCOMPARE(presenter_.messages.size(), std::size_t{1});
    QCOMPARE(presenter_.messages.front().icon, MessageIcon::Information);
    QVERIFY(presenter_.messages.front().text.startsWith(QStringLiteral("Kelvora 1.0")));
    QVERIFY(dialog_->isVisible());
}

// The one test that opens a real message box. Present blocks until the box is closed, so a timer
// running inside the box's own event loop has to read and close it.
void CSimilarityDlgTest::NoticeBoxIsPlain() {
    // The real box, closed as soon as it is up.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons;
    QString text;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        // The timer may fire before the box is up. The cast then gives null, and the next tick
        // tries again.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            icon = box->icon();
            buttons = box->standardButtons();
            text = box->text();
            box->accept();
        }
    });
    closer.start(10);
    ModalMessagePresenter presenter;
    presenter.Present(dialog_.get(), MessageIcon::Plain, QStringLiteral("/tmp/a.txt を開けませんでした。"));
    // The variable started out as Critical, so this also fails if the timer never got to see the
    // box.
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(text, QStringLiteral("/tmp/a.txt を開けませんでした。"));
}

void CSimilarityDlgTest::CommandLineFilesAreMadeAbsolute() {
    // Three arguments give two files: the empty one is dropped, the relative name is joined to the
    // current folder, and the absolute path stays as it is.
    const auto files = CommandLineFiles({QStringLiteral("notes.txt"), QString(), QStringLiteral("/srv/日本語.txt")});
    QCOMPARE(files.size(), std::size_t{2});
    QCOMPARE(files[0], std::filesystem::current_path() / "notes.txt");
    QCOMPARE(files[1], std::filesystem::path("/srv/日本語.txt"));
}

void CSimilarityDlgTest::SplitSettingIsReadAtEachDrop() {
    // "?" and "!" end sentences only in natural mode: one sentence in classic mode, four (two of
    // them equal) in natural mode.
    const QString english =
        WriteFixture(QStringLiteral("english.txt"), {QStringLiteral("Is it raining? Yes, it is! Is it raining? No.")});
    // Selects "English", since the sentence counts below are those of the English splitter.
    Control<QComboBox>("1007")->setCurrentIndex(1);
    // Creates the folder but no settings file yet, so the first drop shows what happens without
    // one. The path matches the XDG_CONFIG_HOME set in init().
    QVERIFY(QDir().mkpath(Path(QStringLiteral("config/kelvora"))));
    const auto setSplit = [this](const char* value) {
        // Opening for writing discards the previous setting, and the file is closed when the
        // lambda returns, so the next drop reads the complete new text.
        QFile settings(Path(QStringLiteral("config/kelvora/kelvora.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray("[analysis]\nsplit = ") + value + "\n");
    };
    QVERIFY(DropAndWait({QUrl::fromLocalFile(english)}));
    // Classic mode takes the whole line as one sentence, and a single sentence has nothing to be
    // similar to.
    CheckFigures({"0", "(0.0%)", "1", "(100.0%)"});
    setSplit("natural");
    QVERIFY(DropAndWait({QUrl::fromLocalFile(english)}));
    // The split gives "Is it raining?" twice, "Yes, it is!" and "No.", so 2 of 4 are similar and 2
    // are unique.
    CheckFigures({"2", "(50.0%)", "2", "(50.0%)"});
    // An unknown value is reported once for the drop, and the file is split the classic way.
    setSplit("sometimes");
    QVERIFY(DropAndWait({QUrl::fromLocalFile(english)}));
    CheckFigures({"0", "(0.0%)", "1", "(100.0%)"});
    // The count covers all three drops, so it also shows that neither the missing file nor the
    // valid value was reported.
    QCOMPARE(presenter_.messages.size(), std::size_t{1});
    QVERIFY(presenter_.messages[0].text.contains(QStringLiteral("「sometimes」")));
}

}  // namespace kelvora

// Supplies main() with the application object and runs the class. The .moc file has to be included
// after it because a class with Q_OBJECT defined in a .cpp file has no header for moc to process.
QTEST_MAIN(kelvora::CSimilarityDlgTest)
#include "CSimilarityDlgTest.moc"
