// kelvora: the analysis dialog. Files dropped onto it, or named on the command line, are searched
// for near-duplicate sentences.
#include "app/gui/CSimilarityApp.h"

int main(int argc, char** argv) {
    kelvora::CSimilarityApp app(argc, argv);
    return app.InitInstance();
}
