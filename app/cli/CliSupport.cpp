#include "app/cli/CliSupport.h"

#include <algorithm>
#include <functional>
#include <locale>
#include <ostream>
#include <sstream>
#include <utility>

#include "platform/icu/IcuEncodingService.h"
#include "platform/sevenzip/DlopenArchiverLoader.h"
#include "platform/xml/LibxmlNodeTextService.h"
#include "textfile/FileError.h"
#include "base/JapaneseLocale.h"
#include "base/Utf.h"

namespace kelvora::cli {

void PrintMessage(std::ostream& err, std::string_view message) {
    // A final line feed ends the last line; it does not start an empty one.
    if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    std::size_t start = 0;
    do {
        const std::size_t end = std::min(message.find('\n', start), message.size());
        err << "kelvora-cli: " << message.substr(start, end - start) << '\n';
        start = end + 1;
    } while (start <= message.size());
    err.flush();
}

void StreamUserInterface::ShowMessage(std::u16string_view text) { PrintMessage(err_, Utf16ToUtf8(text)); }

int RunCommandLine(int argc, char** argv, CommandContext& context) {
    SelectJapaneseLocale();
    // Figures on the streams are for scripts as much as for people: never grouped ("1200", not
    // "1,200"), whatever locale the streams were made under.
    context.out.imbue(std::locale::classic());
    context.err.imbue(std::locale::classic());
    InstallIcuEncodingService();
    InstallLibxmlNodeTextService();
    InstallDlopenArchiverLoader();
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
                                RegisterDictCommand, RegisterFilesCommand, RegisterSearchCommand, RegisterReplaceCommand,
                                RegisterCompareCommand, RegisterTranslateCommand, RegisterArchiveCommand}) {
        add(app, context);
    }

    // A word where the subcommand belongs that names none is reported as what it is; the parser
    // would call it a missing subcommand.
    const std::function<bool(const CLI::App*)> namedFirst = [&](const CLI::App* sub) { return sub->check_name(argv[1]); };
    const bool known = argc > 1 && !std::as_const(app).get_subcommands(namedFirst).empty();
    if (argc > 1 && argv[1][0] != '-' && !known) {
        PrintMessage(context.err, std::string("unknown subcommand '") + argv[1] + "'\nRun with --help for the list of subcommands.");
        return ExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version are "errors" with status 0; anything else is a usage error.
        std::ostringstream usage;
        const int status = app.exit(error, context.out, usage);
        if (!usage.str().empty()) PrintMessage(context.err, usage.str());
        return status == 0 ? ExitSuccess : ExitUsage;
    } catch (const FileError& error) {
        PrintMessage(context.err, error.what());
        return ExitFailure;
    }
    return context.exitStatus;
}

}  // namespace kelvora::cli
