/*
 * Starts the Qt program and runs its windows until they are closed. The constructor sets the
 * application's name and icon; InitInstance then reads the command line, sets the locale, installs
 * the services and either shows the analysis dialog or hands over to RunToolWindows. The installed
 * user interface is a member of this object, so the destructor withdraws it.
 */
#include "app/gui/CSimilarityApp.h"

#include <QCommandLineParser>
#include <QIcon>
#include <memory>

#include "app/gui/CSimilarityDlg.h"
#include "platform/qt/QtText.h"
#include "app/gui/SearchWindow.h"
#include "app/gui/TranslateWindow.h"
#include "platform/curl/CurlFormPoster.h"
#include "platform/icu/IcuEncodingService.h"
#include "platform/xml/LibxmlNodeTextService.h"
#include "base/JapaneseLocale.h"

namespace kelvora {

// Empty arguments are dropped, and nothing checks that a file exists. Started in /tmp, "a.txt"
// becomes /tmp/a.txt.
std::vector<std::filesystem::path> CommandLineFiles(const QStringList& arguments) {
    std::vector<std::filesystem::path> files;
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(ToPath(argument), error);
        // When no absolute path can be formed, the name is kept as given instead of being lost.
        files.push_back(error ? ToPath(argument) : std::move(absolute));
    }
    return files;
}

// Members are built in the order of their declaration: the Qt application first, then the
// presenter that userInterface_ is given.
CSimilarityApp::CSimilarityApp(int& argc, char** argv) : application_(argc, argv), userInterface_(presenter_) {
    QApplication::setApplicationName(QStringLiteral("kelvora"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvora"));
    QIcon icon(QStringLiteral(":/icons/kelvora.svg"));
    QApplication::setWindowIcon(icon.isNull() ? QIcon::fromTheme(QStringLiteral("kelvora")) : icon);
}

// The body runs before the members are destroyed, so no installed pointer to userInterface_
// outlives it.
CSimilarityApp::~CSimilarityApp() { InstallUserInterface(nullptr); }

int CSimilarityApp::InitInstance() {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Finds near-duplicate sentences in text files dropped onto its window, or named here."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Text files to analyse once the window is up."),
                                 QStringLiteral("[FILE...]"));
    const QCommandLineOption searchOption(QStringLiteral("search"),
                                          QStringLiteral("Open the search window instead: search, replace and compare files."));
    const QCommandLineOption translateOption(QStringLiteral("translate"),
                                             QStringLiteral("Open the translate window instead."));
    parser.addOption(searchOption);
    parser.addOption(translateOption);
    // For --help, --version or an unknown option, process() ends the program itself and nothing
    // below runs.
    parser.process(application_);

    // After QApplication, which sets the locale from the environment when it starts.
    SelectJapaneseLocale();
    InstallIcuEncodingService();
    InstallUserInterface(&userInterface_);

    if (parser.isSet(searchOption) || parser.isSet(translateOption)) {
        return RunToolWindows(parser.isSet(searchOption), parser.isSet(translateOption));
    }

    CSimilarityDlg dialog(presenter_);
    dialog.show();
    if (auto files = CommandLineFiles(parser.positionalArguments()); !files.empty()) {
        // Only queues the work: the analysis starts once exec() below delivers events.
        dialog.QueueFiles(std::move(files));
    }
    return QApplication::exec();
}

int CSimilarityApp::RunToolWindows(bool search, bool translate) {
    InstallLibxmlNodeTextService();
    // Declared outside the if blocks so that the windows live until exec() returns; with both
    // options set, both are open together.
    std::unique_ptr<SearchWindow> searchWindow;
    std::unique_ptr<TranslateWindow> translateWindow;
    if (search) {
        searchWindow = std::make_unique<SearchWindow>();
        searchWindow->show();
    }
    if (translate) {
        // Before any worker thread starts.
        InstallCurlFormPoster();
        translateWindow = std::make_unique<TranslateWindow>(LoadTranslationSettings());
        translateWindow->show();
    }
    return QApplication::exec();
}

}  // namespace kelvora
