// The search and translate windows driven as a user drives them, headless: a search and a
// replacement over a folder of files in four encodings, a comparison, history kept across
// windows, translations from a loopback server, and closing either window while its workers run.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/qt/QtText.h"
#include "app/gui/QtUserInterface.h"
#include "app/gui/SearchWindow.h"
#include "app/gui/TranslateWindow.h"
#include "platform/curl/CurlFormPoster.h"
#include "platform/icu/IcuEncodingService.h"
#include "platform/qt/WindowHelpers.h"
#include "platform/xml/LibxmlNodeTextService.h"
#include "tests/translate/LoopbackServer.h"

namespace kelvora {
namespace {

// Keeps only the text of a message; parent and icon are dropped. The list grows until a test
// clears it, so a test that compares it exactly empties it first.
class RecordingPresenter : public MessagePresenter {
public:
    void Present(QWidget*, MessageIcon, const QString& text) override { messages << text; }
    QStringList messages;
};

// The search windows are built with a chooser, but these tests write their paths straight into the
// files box, so it has nothing to offer.
class NoChooser final : public FileChooser {
public:
    std::optional<std::vector<std::u16string>> ChooseFiles(std::u16string_view, std::u16string_view, bool) override {
        return std::nullopt;
    }
    std::optional<std::u16string> ChooseFolder(std::u16string_view, std::u16string_view) override { return std::nullopt; }
};

// A file that cannot be opened gives the same empty array as an empty file, so a missing file
// shows up as a failed comparison in the caller.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One text for each top-level row, in the order of the list, so an index into the result is also
// the row number in the widget.
QStringList Column(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
    return texts;
}

// (moc misreads raw string literals, so the JSON answers below are written with escapes.)

// The sample folder (tests/gui/data/mixed) copied to a fresh directory.
QString CopySamples(const QTemporaryDir& into) {
    // The copy lives inside the caller's temporary directory and goes away with it, so that object
    // has to outlive every use of the returned path. Tests can rewrite the files without touching
    // the samples.
    const QString target = into.filePath(QStringLiteral("mixed"));
    std::filesystem::copy(KELVORA_GUI_TEST_DATA "/mixed", target.toStdString(), std::filesystem::copy_options::recursive);
    return target;
}

}  // namespace

// The test functions share one configuration directory, one presenter and the installed services,
// so what a window saves in one test can still be there for a window in a later one.
class ToolWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(configHome_.isValid());
        qputenv("XDG_CONFIG_HOME", configHome_.path().toLocal8Bit());
        // libcurl reads this variable. It keeps the requests to the loopback server from going
        // through a proxy set in the environment.
        qputenv("no_proxy", "127.0.0.1,localhost");
        InstallIcuEncodingService();
        InstallLibxmlNodeTextService();
        InstallCurlFormPoster();
        InstallUserInterface(&userInterface_);
    }
    // The installed interface is a member of this object, so it is taken out while that member
    // still exists.
    void cleanupTestCase() { InstallUserInterface(nullptr); }

    void searchFindsTheWordInEveryEncoding() {
        QTemporaryDir work;
        const QString folder = CopySamples(work);
        NoChooser chooser;
        SearchWindow window(&chooser);
        window.PatternBox()->setEditText(QStringLiteral("検索語"));
        window.FilesBox()->setEditText(folder);
        // Created before the start, so that the signal cannot be missed however soon the work
        // ends.
        QSignalSpy finished(&window, &SearchWindow::WorkFinished);
        window.StartSearch();
        QVERIFY(finished.wait(20000));
        QStringList files = Column(window.HitList(), 0);
        // The order of the rows is not under test. Six rows come from five files, since notes.xml
        // holds the word twice.
        files.sort();
        QCOMPARE(files, (QStringList{folder + "/memo-eucjp.txt", folder + "/memo-sjis.txt", folder + "/memo-utf8.txt",
                                     folder + "/notes.xml", folder + "/notes.xml", folder + "/sub/memo-utf16.txt"}));
        // Looked up in the unsorted column, because the index must be the row in the widget.
        // Column 1 then holds the line number and column 2 the text of the line.
        const int sjis = Column(window.HitList(), 0).indexOf(folder + "/memo-sjis.txt");
        QCOMPARE(window.HitList()->topLevelItem(sjis)->text(1), QStringLiteral("2"));
        QCOMPARE(window.HitList()->topLevelItem(sjis)->text(2),
                 QStringLiteral("検索語はこの行にあります。古い資料も一緒に探してみましょう。"));

        // Only the texts of the nodes an XPath selects, in XML files.
        window.XPathField()->setText(QStringLiteral("//title"));
        window.StartSearch();
        QVERIFY(finished.wait(20000));
        // Of the two hits in notes.xml only the one inside a title element is left. The rows of
        // the other files are not checked here.
        QCOMPARE(Column(window.HitList(), 0).count(folder + "/notes.xml"), 1);
        QVERIFY(presenter_.messages.isEmpty());
    }

    void invalidPatternIsSaidOnceAndStartsNoWork() {
        QTemporaryDir work;
        NoChooser chooser;
        SearchWindow window(&chooser);
        // The parenthesis is never closed, so this is no valid regular expression, yet it is
        // ordinary text once the box is unchecked.
        window.PatternBox()->setEditText(QStringLiteral("(未完"));
        window.FilesBox()->setEditText(work.path());
        window.RegexBox()->setChecked(true);
        presenter_.messages.clear();
        window.StartSearch();
        // Checked right after the call, with no event loop in between: the pattern has to be
        // refused before any worker starts.
        QVERIFY(!window.IsWorking());
        QCOMPARE(presenter_.messages, QStringList{ToQString(InvalidRegexMessage)});
        presenter_.messages.clear();
        // As plain text the same pattern is fine.
        window.RegexBox()->setChecked(false);
        QSignalSpy finished(&window, &SearchWindow::WorkFinished);
        window.StartSearch();
        QVERIFY(finished.wait(20000));
        QVERIFY(presenter_.messages.isEmpty());
    }

    void replaceNamesTheFileCountAndKeepsEachEncoding() {
        QTemporaryDir work;
        const QString folder = CopySamples(work);
        const QByteArray sjisBefore = ReadAll(folder + "/memo-sjis.txt");
        QStringList questions;
        // Captured by reference, so changing it between the two runs changes what the same window
        // is told.
        bool answer = false;
        NoChooser chooser;
        // The second argument takes the place of a question to the user: it records the wording
        // and gives the prepared answer.
        SearchWindow window(&chooser, [&](const QString& question) {
            questions << question;
            return answer;
        });
        window.PatternBox()->setEditText(QStringLiteral("検索語"));
        window.ReplacementBox()->setEditText(QStringLiteral("置換後"));
        window.FilesBox()->setEditText(folder);
        QSignalSpy finished(&window, &SearchWindow::WorkFinished);

        window.StartReplace();  // answered no: nothing is written
        // The signal also comes when the answer was no, so the test can wait for the end of a
        // refused replacement in the same way.
        QVERIFY(finished.wait(20000));
        QCOMPARE(questions.size(), 1);
        // Files are counted, not hits: notes.xml has two hits but counts once.
        QVERIFY2(questions[0].contains(QStringLiteral("in 5 files")), qPrintable(questions[0]));
        QCOMPARE(ReadAll(folder + "/memo-sjis.txt"), sjisBefore);

        answer = true;
        window.StartReplace();
        QVERIFY(finished.wait(20000));
        QCOMPARE(questions.size(), 2);
        QByteArray expected = sjisBefore;
        // The search word and its replacement in the encoding of this file. Applying the change to
        // the bytes read earlier gives the whole expected file, so any other changed byte fails
        // the comparison as well.
        expected.replace(QByteArray("\x8C\x9F\x8D\xF5\x8C\xEA"), QByteArray("\x92\x75\x8A\xB7\x8C\xE3"));
        QCOMPARE(ReadAll(folder + "/memo-sjis.txt"), expected);
        QVERIFY(ReadAll(folder + "/memo-eucjp.txt").contains(QByteArray("\xC3\xD6\xB4\xB9\xB8\xE5")));  // 置換後
        // The byte order mark must survive the rewriting, with the file still in little-endian
        // UTF-16.
        QVERIFY(ReadAll(folder + "/sub/memo-utf16.txt").startsWith(QByteArray("\xFF\xFE")));
        QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t*>(ReadAll(folder + "/sub/memo-utf16.txt").constData() + 2))
                    .contains(QStringLiteral("置換後")));
        QVERIFY2(window.StatusLabel()->text().startsWith(QStringLiteral("5 files rewritten")),
                 qPrintable(window.StatusLabel()->text()));
    }

    void compareShowsTheChangedLines() {
        QTemporaryDir work;
        QFile older(work.filePath("v1.txt")), newer(work.filePath("v2.txt"));
        QVERIFY(older.open(QIODevice::WriteOnly) && newer.open(QIODevice::WriteOnly));
        older.write("同じ行です。\n変わる前の行です。\n");
        newer.write("同じ行です。\n変わった後の行です。\n");
        // Closing flushes the buffered text, so the comparison finds complete files on disk.
        older.close();
        newer.close();
        NoChooser chooser;
        SearchWindow window(&chooser);
        // Several paths go into the one box, each in quotes and separated by a space, the form in
        // which SelectFilesIntoCombo enters them.
        window.FilesBox()->setEditText("\"" + older.fileName() + "\" \"" + newer.fileName() + "\"");
        QSignalSpy finished(&window, &SearchWindow::WorkFinished);
        window.StartCompare();
        QVERIFY(finished.wait(20000));
        const QString report = window.ReportView()->toPlainText();
        QVERIFY2(report.contains(QStringLiteral("2行目:")) && report.contains(QStringLiteral("変わった後の行です。")),
                 qPrintable(report));
        QVERIFY(!report.contains(QStringLiteral("同じ行です。")));
    }

    void historyComesBackInTheNextWindow() {
        QTemporaryDir work;
        NoChooser chooser;
        {
            SearchWindow window(&chooser);
            for (const QString& word : {QStringLiteral("一つ目"), QStringLiteral("二つ目")}) {
                window.PatternBox()->setEditText(word);
                window.FilesBox()->setEditText(work.path());
                // A new spy for each round, so each wait belongs to its own search. The folder is
                // empty, and the search must still report its end.
                QSignalSpy finished(&window, &SearchWindow::WorkFinished);
                window.StartSearch();
                QVERIFY(finished.wait(20000));
            }
            window.close();
        }
        // The first window is closed and destroyed by now, so these texts can only come from what
        // was kept outside it.
        SearchWindow next(&chooser);
        QCOMPARE(next.PatternBox()->currentText(), QStringLiteral("二つ目"));
        // The latest pattern stands first. For the older one only its presence is checked, not its
        // place.
        QCOMPARE(next.PatternBox()->itemText(0), QStringLiteral("二つ目"));
        QVERIFY(next.PatternBox()->findText(QStringLiteral("一つ目")) >= 0);
        QCOMPARE(next.FilesBox()->currentText(), work.path());
    }

    void closingWhileSearchingEndsTheWorker() {
        QTemporaryDir work;
        const QByteArray line = QStringLiteral("探している言葉はここにはありません。\n").toUtf8();
        for (int i = 0; i < 400; ++i) {
            QFile file(work.filePath(QStringLiteral("file%1.txt").arg(i)));
            // The amount matters: a line is 55 bytes, so 2000 lines make 110,000 bytes a file and
            // 400 files about 44 MB. That keeps the search busy until the close below. With much
            // less it could be over before then, and the test would show nothing.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(line.repeated(2000));
        }
        NoChooser chooser;
        SearchWindow window(&chooser);
        window.show();
        window.PatternBox()->setEditText(QStringLiteral("見つからない"));
        window.FilesBox()->setEditText(work.path());
        window.StartSearch();
        QVERIFY(window.IsWorking());
        window.close();
        // No events run between the close and this check, so close() itself must have ended the
        // work before it returned.
        QVERIFY(!window.IsWorking());
        QCoreApplication::processEvents();  // the worker's queued calls, after the close
    }

    void translationFillsEachSwitchedOnPane() {
        testing::LoopbackServer server;
        ServeApertium(server);
        TranslationSettings settings;
        settings.Host(TranslationService::Apertium) = server.Host();
        // Both services talk to the same server and are told apart by path. The answers start with
        // A: or G:, which shows that each pane got the text of its own service.
        settings.Host(TranslationService::Google) = server.Host();
        TranslateWindow window(settings);
        QVERIFY(!window.ServiceSwitch(TranslationService::Excite)->isEnabled());  // no host set
        window.ServiceSwitch(TranslationService::Apertium)->setChecked(true);
        window.ServiceSwitch(TranslationService::Google)->setChecked(true);
        window.PairBox()->setCurrentText(QStringLiteral("English to Spanish"));
        QGuiApplication::clipboard()->setText(QStringLiteral("The house is red."));
        window.Paste();
        QCOMPARE(window.SourceField()->toPlainText(), QStringLiteral("The house is red."));
        QSignalSpy finished(&window, &TranslateWindow::TranslationFinished);
        window.StartTranslation();
        // One signal stands for the whole run: both panes are read after this single wait.
        QVERIFY(finished.wait(20000));
        QCOMPARE(window.ResultPane(TranslationService::Apertium)->toPlainText(), QStringLiteral("A:The house is red."));
        QCOMPARE(window.ResultPane(TranslationService::Google)->toPlainText(), QStringLiteral("G:The house is red."));
        window.close();

        // The pair is remembered.
        TranslateWindow next(settings);
        QCOMPARE(next.PairBox()->currentText(), QStringLiteral("English to Spanish"));
    }

    void translateWindowComesBackWhereItWasOrOnScreen() {
        TranslationSettings settings;
        {
            TranslateWindow window(settings);
            window.setGeometry(40, 30, 600, 500);
            // The geometry has to be saved by the close, although the window was never shown. The
            // next window must take it over in its constructor, since it is compared right after
            // being built.
            window.close();
        }
        {
            TranslateWindow window(settings);
            QCOMPARE(window.geometry(), QRect(40, 30, 600, 500));
        }
        {
            // Saved on a monitor that is gone, and smaller than the window may be.
            SettingsProfileStore profile;
            // The profile keeps edges, so this is a window of 5400 - 5000 = 400 by 5300 - 5000 =
            // 300, below the minimum of 480 by 360. Position and size both have to be corrected.
            for (const auto& [edge, value] : {std::pair{u"left", u"5000"}, {u"top", u"5000"}, {u"right", u"5400"}, {u"bottom", u"5300"}}) {
                profile.WriteEntry(TranslateWindowSection, edge, value);
            }
        }
        TranslateWindow window(settings);
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        QCOMPARE(window.geometry().topLeft(), desktop.topLeft());
        QVERIFY(window.width() >= 480 && window.height() >= 360);
    }

    void closingWhileAServiceIsSlowNeitherWaitsNorCrashes() {
        testing::LoopbackServer server;
        ServeApertium(server);
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        // Registered after ServeApertium, as the test counts on this handler answering instead of
        // the quick one. It holds the request until release is set, so the translation stays
        // unfinished for as long as the test needs.
        server.Route("/translate", [&](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
            response.set_content("{\"responseData\": {\"translatedText\": \"late\"}}", "application/json");
        });
        TranslationSettings settings;
        settings.Host(TranslationService::Apertium) = server.Host();
        {
            TranslateWindow window(settings);
            window.show();
            window.ServiceSwitch(TranslationService::Apertium)->setChecked(true);
            window.PairBox()->setCurrentText(QStringLiteral("English to Spanish"));
            window.SourceField()->setPlainText(QStringLiteral("slow"));
            window.StartTranslation();
            QVERIFY(window.IsTranslating());
            // Waits until the request has reached the server. Closing earlier could catch the
            // worker before it sent anything, which is not the case meant here.
            QTRY_VERIFY(!server.Requests().empty() && server.Requests().back().target == "/translate");
            window.close();
        }
        // The window is already destroyed, yet its translation still runs: the close handed the
        // work off instead of waiting for an answer that cannot come before the release below.
        QVERIFY(HandedOffTranslationsRunning());
        {
            std::lock_guard lock(mutex);
            // Changed under the mutex, so the handler cannot check the old value and then miss the
            // notification.
            release = true;
        }
        released.notify_all();
        // Also keeps the test function from returning while the handed-off translation still needs
        // the server and the variables above.
        QTRY_VERIFY(!HandedOffTranslationsRunning());
    }

private:
    // Serves the paths of both services, not of one alone. The text sent is put into the answer
    // unchanged, so a test should send only text that needs no escaping in JSON or HTML.
    static void ServeApertium(testing::LoopbackServer& server) {
        server.Route("/translate_t", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<div id=result_box dir=\"ltr\">G:" + request.get_param_value("text") + "</div>", "text/html");
        });
        server.Route("/listPairs", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{\"responseData\": [{\"sourceLanguage\": \"eng\", \"targetLanguage\": \"spa\"}]}", "application/json");
        });
        server.Route("/translate", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("{\"responseData\": {\"translatedText\": \"A:" + request.get_param_value("q") + "\"}}",
                                 "application/json");
        });
    }

    QTemporaryDir configHome_;
    RecordingPresenter presenter_;
    // Built from presenter_, which is declared above it and so constructed first and destroyed
    // last.
    QtUserInterface userInterface_{presenter_};
};

}  // namespace kelvora

QTEST_MAIN(kelvora::ToolWindowsTest)
#include "ToolWindowsTest.moc"
