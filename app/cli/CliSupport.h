// Shared pieces of the command line: how subcommands are registered, exit statuses, and the
// user-interface sink that prints messages to standard error.
#pragma once

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/UserInterface.h"

namespace kelvora::cli {

enum ExitStatus { ExitSuccess = 0, ExitFailure = 1, ExitUsage = 2 };

// Where a command writes; the executable passes the process's streams, tests pass string streams.
struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    int exitStatus = ExitSuccess;
    std::istream* in = nullptr;  // standard input when null
};

// Each subcommand adds itself to the application; its callback runs after a successful parse
// and records its status in the context.
using RegisterCommand = void (*)(CLI::App& app, CommandContext& context);

// Runs the command line; returns the exit status (2 for usage errors).
int RunCommandLine(int argc, char** argv, CommandContext& context);

// Writes a message to standard error as the command line does: every line starts with
// "kelvora-cli: ".
void PrintMessage(std::ostream& err, std::string_view message);

// Prints message boxes to the context's error stream.
class StreamUserInterface : public UserInterface {
public:
    explicit StreamUserInterface(std::ostream& err) : err_(err) {}
    void ShowMessage(std::u16string_view text) override;

private:
    std::ostream& err_;
};

void RegisterAnalyzeCommand(CLI::App& app, CommandContext& context);
void RegisterDetectCommand(CLI::App& app, CommandContext& context);
void RegisterRomajiCommand(CLI::App& app, CommandContext& context);
void RegisterSniffCommand(CLI::App& app, CommandContext& context);
void RegisterDictCommand(CLI::App& app, CommandContext& context);
void RegisterFilesCommand(CLI::App& app, CommandContext& context);
void RegisterSearchCommand(CLI::App& app, CommandContext& context);
void RegisterReplaceCommand(CLI::App& app, CommandContext& context);
void RegisterCompareCommand(CLI::App& app, CommandContext& context);
void RegisterTranslateCommand(CLI::App& app, CommandContext& context);
void RegisterArchiveCommand(CLI::App& app, CommandContext& context);

}  // namespace kelvora::cli
