// kelvora: the analysis dialog. Files dropped onto it, or named on the command line, are searched
// for near-duplicate sentences. With --search or --translate it opens the search or the translate
// window instead.
#include <cstdlib>

#include "app/gui/CSimilarityApp.h"
#include "app/gui/TranslateWindow.h"
#include "base/LargeBuffers.h"

int main(int argc, char** argv) {
    kelvora::ReuseFreedMemory();
    int status = 0;
    {
        kelvora::CSimilarityApp app(argc, argv);
        status = app.InitInstance();
    }
    // A translation still waiting on a slow service when its window closed is not waited for.
    if (kelvora::HandedOffTranslationsRunning()) std::_Exit(status);
    return status;
}
