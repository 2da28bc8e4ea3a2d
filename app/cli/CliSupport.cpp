#include "app/cli/CliSupport.h"

#include <ostream>

#include "platform/icu/IcuEncodingService.h"
#include "textfile/FileError.h"
#include "util/JapaneseLocale.h"
#include "util/Utf.h"

namespace kelvora::cli {

void StreamUserInterface::ShowMessage(std::u16string_view text) { err_ << Utf16ToUtf8(text) << std::endl; }

int RunCommandLine(int argc, char** argv, CommandContext& context) {
    SelectJapaneseLocale();
    InstallIcuEncodingService();
    StreamUserInterface userInterface(context.err);
    InstallUserInterface(&userInterface);
    struct Uninstall {
        ~Uninstall() { InstallUserInterface(nullptr); }
    } uninstall;

    CLI::App app{"Kelvora finds near-duplicate sentences in text files and offers text utilities.",
                 "kelvora-cli"};
    app.set_version_flag("--version", "kelvora-cli 1.0.0");
    app.require_subcommand(1);
    for (RegisterCommand add : {RegisterAnalyzeCommand, RegisterDetectCommand, RegisterRomajiCommand, RegisterSniffCommand,
                                RegisterDictCommand, RegisterFilesCommand, RegisterTranslateCommand}) {
        add(app, context);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version are "errors" with status 0; anything else is a usage error.
        const int status = app.exit(error, context.out, context.err);
        return status == 0 ? ExitSuccess : ExitUsage;
    } catch (const FileError& error) {
        context.err << "kelvora-cli: " << error.what() << std::endl;
        return ExitFailure;
    }
    return context.exitStatus;
}

}  // namespace kelvora::cli
