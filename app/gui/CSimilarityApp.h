// The application object: start-up, the one dialog, and exit when it closes. It owns the Qt
// application and the services that the portable code reaches through its interfaces.
#pragma once

#include <QApplication>
#include <QStringList>
#include <filesystem>
#include <vector>

#include "app/gui/MessagePresenter.h"
#include "app/gui/QtUserInterface.h"

namespace kelvora {

// The files named on the command line, made absolute against the current directory so that the
// path field shows where each one is; in the order given.
std::vector<std::filesystem::path> CommandLineFiles(const QStringList& arguments);

class CSimilarityApp {
public:
    // argc and argv must outlive the object, as QApplication requires.
    CSimilarityApp(int& argc, char** argv);
    ~CSimilarityApp();
    CSimilarityApp(const CSimilarityApp&) = delete;
    CSimilarityApp& operator=(const CSimilarityApp&) = delete;

    // Selects the Japanese locale, installs the ICU encoding service and the Qt user interface,
    // shows the dialog, queues the files named on the command line, and returns the exit status
    // once the dialog has been closed.
    // With --search or --translate, those windows take the dialog's place.
    int InitInstance();

private:
    int RunToolWindows(bool search, bool translate);

    QApplication application_;
    ModalMessagePresenter presenter_;
    QtUserInterface userInterface_;
};

}  // namespace kelvora
