// The desktop helpers on real Qt widgets, headless (QT_QPA_PLATFORM=offscreen): placement on the
// virtual desktop, text streamed from worker threads, combo boxes with their profile in
// kelvora.ini, the clipboard and the file choosers.
#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <atomic>
#include <memory>
#include <thread>

#include "base/Settings.h"
#include "platform/icu/IcuEncodingService.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SelectionHelpers.h"
#include "platform/qt/WindowHelpers.h"

namespace kelvora {
namespace {

// Only the drop-down list, in its order. The edit text of an editable combo box is no item, so the
// tests compare currentText() separately.
QStringList Items(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

// Answers with whatever the test has put in its public fields and ignores the arguments. Until a
// field is set, the answer is an empty optional.
class FixedChooser final : public FileChooser {
public:
    std::optional<std::vector<std::u16string>> ChooseFiles(std::u16string_view, std::u16string_view, bool) override {
        return files;
    }
    std::optional<std::u16string> ChooseFolder(std::u16string_view, std::u16string_view) override { return folder; }
    std::optional<std::vector<std::u16string>> files;
    std::optional<std::u16string> folder;
};

}  // namespace

class DesktopHelpersQtTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(configHome_.isValid());
        // Qt Test runs this function before the others, so the settings and profile tests already
        // work under the temporary directory and leave the user's own configuration alone.
        qputenv("XDG_CONFIG_HOME", configHome_.path().toLocal8Bit());
        InstallIcuEncodingService();
    }

    void windowOffTheDesktopComesBackWithItsSize() {
        QWidget window;
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        // The four numbers are edges, not a position and a size: 1400 - 1000 gives the width 400
        // and 320 - 20 the height 300. The whole rectangle lies right of the desktop, so the
        // window is expected at the desktop's top-left corner. The two zeros ask for no minimum
        // size.
        MoveWindowOnScreen(&window, desktop.right() + 1000, 20, desktop.right() + 1400, 320, 0, 0);
        QCOMPARE(window.geometry(), QRect(desktop.topLeft(), QSize(400, 300)));
        // Too small: grown to the minimum from its top-left corner, which stays.
        MoveWindowOnScreen(&window, 10, 20, 30, 40, 300, 200);
        QCOMPARE(window.geometry(), QRect(10, 20, 300, 200));
    }

    void pointInClientExcludesRightAndBottomEdges() {
        QWidget window;
        window.setGeometry(50, 60, 100, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken from the shown window rather than from the 50, 60 above, so the checks hold
        // wherever the platform really puts it.
        const QPoint origin = window.mapToGlobal(QPoint(0, 0));
        QVERIFY(IsPointInClient(&window, origin));
        // The client area is 100 by 80, so offset 99, 79 is its last pixel, and 100 and 80 are the
        // first offsets outside.
        QVERIFY(IsPointInClient(&window, origin + QPoint(99, 79)));
        QVERIFY(!IsPointInClient(&window, origin + QPoint(100, 0)));
        QVERIFY(!IsPointInClient(&window, origin + QPoint(0, 80)));
    }

    void streamReplacesContentAndAppendAddsAtTheEnd() {
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("old"));
        // Longer than one buffer of the stream, with a surrogate pair on a piece boundary.
        std::u16string text(2047, u'あ');
        // The pair takes units 2047 and 2048, so a piece that ends after 2048 units falls between
        // its two halves.
        text += u"\U00020B9F";
        text += u"終わり";
        // The result counts UTF-16 units, not characters: 2047 + 2 + 3 = 2052.
        QCOMPARE(StreamTextToRichEdit(&edit, text.data(), text.size()), static_cast<std::int64_t>(text.size()));
        QCOMPARE(edit.toPlainText(), ToQString(text));
        QCOMPARE(StreamTextToRichEdit(nullptr, text.data(), text.size()), std::int64_t{0});

        edit.setPlainText(QStringLiteral("翻訳"));
        // With the cursor at the start, an append that inserted at the cursor would give 結果翻訳 and
        // be caught. The text counts only up to its zero, so the cursor must end at 2 + 2 = 4.
        edit.moveCursor(QTextCursor::Start);
        AppendRichText(&edit, u"結果\0ignored");
        QCOMPARE(edit.toPlainText(), QStringLiteral("翻訳結果"));
        QCOMPARE(edit.textCursor().position(), 4);
    }

    void streamFromWorkerWaitsForTheUserInterfaceThread() {
        QTextEdit edit;
        // -1 is neither a length nor the 0 of a refused call, so the test cannot mistake "not
        // finished yet" for a result.
        std::atomic<std::int64_t> result{-1};
        std::thread worker([&] {
            // The text lives on the worker's stack: the call must not return before it is copied.
            const std::u16string text = u"ワーカーからの結果";
            result = StreamTextToRichEdit(&edit, text.data(), text.size());
        });
        // Polls while running the event loop, which the worker's call needs to get its text into
        // the widget. Joining first would block this thread, and both would wait for each other.
        QTRY_COMPARE(result.load(), std::int64_t{9});
        worker.join();
        QCOMPARE(edit.toPlainText(), QStringLiteral("ワーカーからの結果"));
    }

    void closedStreamsReleaseAWaitingWorkerWhileTheThreadIsBlocked() {
        // Held by pointer so that the widget can be destroyed inside the test, once both threads
        // have been joined.
        auto edit = std::make_unique<QTextEdit>();
        std::atomic<bool> started{false};
        std::atomic<std::int64_t> result{-1};
        std::thread worker([&] {
            // Set before the call, so the close below may come before the worker enters the stream
            // or while it waits there. Both orders must give 0.
            started = true;
            const std::u16string text = u"late";
            result = StreamTextToRichEdit(edit.get(), text.data(), text.size());
        });
        while (!started) std::this_thread::yield();
        // The user-interface thread closes the streams and then blocks on the worker, as a window
        // does when it goes away: this must end, with nothing shown.
        CloseRichEditStreams(edit.get());
        // No events run on this thread during the join, so only the close above can let the worker
        // go.
        worker.join();
        QCOMPARE(result.load(), std::int64_t{0});
        // Runs whatever the worker had queued. It must not put "late" into the widget after the
        // close.
        QCoreApplication::processEvents();
        QCOMPARE(edit->toPlainText(), QString());
        // Later calls do not wait either.
        std::thread after([&] { result = StreamTextToRichEdit(edit.get(), u"x", 1); });
        after.join();
        QCOMPARE(result.load(), std::int64_t{0});
        edit.reset();
        // Once more with the widget gone: a call that is still queued must not reach it.
        QCoreApplication::processEvents();
    }

    void comboSurvivesTheProfileFile() {
        QComboBox saved;
        saved.setEditable(true);
        QCOMPARE(FillComboFromArray({u"検索 \"語\"", u"b", u"c"}, &saved), 3);
        // Equal to none of the three items, so the edit text has to be saved apart from the list
        // to come back.
        saved.setEditText(QStringLiteral("今の文字列"));
        {
            // The block ends this store before the file is looked at, and a second store does the
            // loading further down.
            SettingsProfileStore profile;
            SaveComboToProfile(profile, &saved, u"SearchPattern");
        }
        QVERIFY(QFile::exists(QString::fromStdString(SettingsFilePath().string())));
        // The settings reader of the core still reads the file with the profile in it.
        QVERIFY(ReadSetting("SearchPattern.EditControl").has_value());

        QComboBox loaded;
        loaded.setEditable(true);
        SettingsProfileStore profile;
        LoadComboFromProfile(profile, &loaded, u"SearchPattern");
        QCOMPARE(loaded.currentText(), QStringLiteral("今の文字列"));
        QCOMPARE(Items(loaded), (QStringList{QStringLiteral("検索 \"語\""), QStringLiteral("b"), QStringLiteral("c")}));
    }

    void historyAndChoicesReachTheComboBox() {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({QStringLiteral("x"), QStringLiteral("y")});
        combo.setEditText(QStringLiteral("x"));
        PushComboHistory(&combo, u"z");
        QCOMPARE(combo.currentText(), QStringLiteral("z"));
        // What enters the list is the text shown before, x. It is there already, so the list stays
        // as it was, and z is only shown.
        QCOMPARE(Items(combo), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));

        FixedChooser chooser;
        chooser.files = std::vector<std::u16string>{u"/tmp/a.txt", u"/tmp/b.txt"};
        SelectFilesIntoCombo(&combo, true, chooser);
        QCOMPARE(combo.currentText(), QStringLiteral("\"/tmp/a.txt\" \"/tmp/b.txt\""));
        chooser.folder = u"/tmp";
        SelectFolderIntoCombo(&combo, chooser);
        QCOMPARE(combo.currentText(), QStringLiteral("/tmp"));
        // Choosing the folder replaced the quoted paths in the edit field and moved them to the
        // head of the list.
        QCOMPARE(Items(combo).first(), QStringLiteral("\"/tmp/a.txt\" \"/tmp/b.txt\""));
    }

    void clipboardPrefersUnicodeAndDecodesLegacyBytes() {
        struct Case {
            const char* what;
            std::vector<std::pair<QString, QByteArray>> formats;
            std::u16string expected;
        };
        // In the first case the two forms differ on purpose, 日本 against 日本語, so the result tells
        // which one was read.
        const Case cases[] = {
            {"Unicode and legacy: the Unicode form",
             {{QStringLiteral("text/plain;charset=utf-8"), QByteArray("\xE6\x97\xA5\xE6\x9C\xAC")},
              {QStringLiteral("text/plain"), QByteArray("\x93\xFA\x96\x7B\x8C\xEA")}},
             u"日本"},
            {"legacy only: decoded in code page 932", {{QStringLiteral("text/plain"), QByteArray("\x93\xFA\x96\x7B\x8C\xEA")}},
             u"日本語"},
            {"plain UTF-8 as Linux programs offer it", {{QStringLiteral("text/plain"), QByteArray("caf\xC3\xA9")}}, u"café"},
            {"up to the first zero", {{QStringLiteral("text/plain"), QByteArray("ab\0cd", 5)}}, u"ab"},
            {"no text", {{QStringLiteral("image/png"), QByteArray("\x89PNG")}}, u""},
        };
        for (const auto& c : cases) {
            // The clipboard takes ownership of the object in setMimeData, so the test never
            // deletes it.
            auto* data = new QMimeData;
            for (const auto& [format, bytes] : c.formats) data->setData(format, bytes);
            QGuiApplication::clipboard()->setMimeData(data);
            // Must be gone afterwards, also in the case without text, where the result is empty
            // and the length 0.
            std::u16string text = u"left over";
            const int length = GetClipboardText(text);
            QVERIFY2(text == c.expected, c.what);
            QVERIFY2(length == static_cast<int>(c.expected.size()), c.what);
        }
    }

private:
    QTemporaryDir configHome_;
};

}  // namespace kelvora

QTEST_MAIN(kelvora::DesktopHelpersQtTest)
#include "DesktopHelpersQtTest.moc"
