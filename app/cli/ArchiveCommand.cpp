// kelvora-cli archive create|extract: password-protected 7z archives through the archiver library
// (kelvora.ini, [archive] library; by default the project's own beside the program). The password
// is asked for at the terminal without echo, or read as the first line of standard input when
// that is not a terminal; it never appears on a command line.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "app/cli/CliSupport.h"
#include "app/cli/TextInput.h"
#include "base/Utf.h"
#include "desktop/EncryptedArchive.h"

namespace kelvora::cli {
namespace {

// Both subcommands fill this one struct: folder is the source for create and the destination for
// extract.
struct ArchiveOptions {
    std::string folder;
    std::string archive;
    bool verbose = false;
};

// One line of the terminal, typed without echo.
bool ReadHiddenLine(CommandContext& context, const char* prompt, std::string& line) {
    // Flushed explicitly so the prompt is visible before the read blocks.
    context.err << prompt << std::flush;
    termios saved{};
    // The saved state is put back only if it could be read; without it the terminal mode is left
    // alone.
    const bool restore = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // With echo off, ECHONL still shows the line feed of the Enter key, so the next prompt or
        // message starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    // Restored before the result is looked at, so a failed read or end of input also gets its echo
    // back.
    if (restore) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return read;
}

// Gets a password by prompt or from a stream and applies the same checks to both. Returns true
// only for a non-empty, valid UTF-8 password without NUL; each refusal prints its own message, so
// callers just set the exit status.
bool ReadPassword(CommandContext& context, bool confirm, std::string& password) {
    // A stream supplied in context.in takes precedence and is read without a prompt, even if
    // standard input is a terminal.
    const bool terminal = !context.in && ::isatty(STDIN_FILENO);
    bool read = false;
    if (terminal) {
        read = ReadHiddenLine(context, "Password: ", password);
        std::string again;
        // The repeat guards against a typing slip that would lock a new archive. An empty first
        // entry skips it and falls through to the "a password is needed" message.
        if (read && confirm && !password.empty()) {
            // End of input at the second prompt counts as a mismatch.
            if (!ReadHiddenLine(context, "Password again: ", again) || again != password) {
                PrintMessage(context.err, "the passwords differ");
                return false;
            }
        }
    } else {
        read = static_cast<bool>(std::getline(context.in ? *context.in : std::cin, password));
    }
    // Input with CRLF line ends leaves a carriage return after getline, which would otherwise
    // become part of the password.
    if (read && !password.empty() && password.back() == '\r') password.pop_back();
    if (!read || password.empty()) {
        PrintMessage(context.err, "a password is needed: type it at the prompt, or give it as the first line of standard input");
        return false;
    }
    // Anything else would be changed on its way to the archiver, and the archive locked for good.
    if (!IsValidUtf8(password)) {
        PrintMessage(context.err, "the password is not valid UTF-8");
        return false;
    }
    // The archiver library takes its command line as a C string: a NUL would cut it there.
    if (password.find('\0') != std::string::npos) {
        PrintMessage(context.err, "the password holds a NUL character");
        return false;
    }
    return true;
}

// The archiver's messages without their empty lines.
void PrintArchiverMessage(CommandContext& context, std::u16string_view message) {
    // Splits at line feeds, drops a trailing carriage return and keeps lines that hold more than
    // blanks and tabs. "a\r\n\r\n \nb" comes out as "a\nb\n".
    const std::string text = Utf16ToUtf8(message);
    std::string lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further line feed, find returns npos and min turns it into the text's end.
        // start then becomes size + 1 and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = std::string_view(text).substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) (lines += line) += '\n';
        start = end + 1;
    }
    // PrintMessage would print a bare program prefix for an empty text, so a message of blank
    // lines is left out altogether.
    if (!lines.empty()) PrintMessage(context.err, lines);
}

// A failure is reported whether or not --verbose is given, with a fixed text if the archiver gave
// none. Both branches write to the error stream.
void Report(const ArchiveOutcome& outcome, const ArchiveOptions& options, CommandContext& context) {
    if (!outcome.succeeded) {
        PrintArchiverMessage(context, outcome.message.empty() ? u"the archiver failed" : outcome.message);
        context.exitStatus = ExitFailure;
    } else if (options.verbose) {
        PrintArchiverMessage(context, outcome.message);
    }
}

void RunCreate(const ArchiveOptions& options, CommandContext& context) {
    std::error_code error;
    // Checked before the password is asked for, so nobody types it twice for a folder that is not
    // there.
    if (!std::filesystem::is_directory(options.folder, error)) {
        ReportFailure(context, options.folder, "No such folder");
        context.exitStatus = ExitUsage;
        return;
    }
    std::string password;
    if (!ReadPassword(context, true, password)) {
        context.exitStatus = ExitUsage;
        return;
    }
    // The password can go through the UTF-8 conversion because ReadPassword has verified it; the
    // paths are raw bytes and take their own conversion.
    Report(CreateEncryptedArchive(PathBytesToUtf16(options.folder), PathBytesToUtf16(options.archive), Utf8ToUtf16(password)),
           options, context);
}

void RunExtract(const ArchiveOptions& options, CommandContext& context) {
    std::error_code error;
    // Only the archive is checked. The destination folder may be missing, as the help text says it
    // is then created.
    if (!std::filesystem::is_regular_file(options.archive, error)) {
        ReportFailure(context, options.archive, "No such file");
        context.exitStatus = ExitUsage;
        return;
    }
    std::string password;
    // No confirmation here: the password has to fit an existing archive, so a repeat would protect
    // nothing.
    if (!ReadPassword(context, false, password)) {
        context.exitStatus = ExitUsage;
        return;
    }
    Report(ExtractEncryptedArchive(PathBytesToUtf16(options.archive), PathBytesToUtf16(options.folder), Utf8ToUtf16(password)),
           options, context);
}

}  // namespace

void RegisterArchiveCommand(CLI::App& app, CommandContext& context) {
    // One options object serves both subcommands; the callbacks hold copies of the pointer, which
    // keeps it alive until the parse runs one of them.
    auto options = std::make_shared<ArchiveOptions>();
    auto* command = app.add_subcommand("archive", "Pack a folder into a password-protected 7z archive, or extract one");
    // Exactly one of create and extract must be named, so their shared fields are filled by a
    // single subcommand.
    command->require_subcommand(1);
    command->footer(
        "The password is asked for without echo, or read as the first line of standard input when it is not\n"
        "a terminal. Names and contents are encrypted: the archive cannot even be listed without it.\n"
        "Needs the 7-Zip program (7zz, package 7zip). Exit status: 0 on success, 1 when the archiver fails\n"
        "(a wrong password, a damaged archive), 2 on trouble with the arguments or the password.\n"
        "Example: kelvora-cli archive create notes notes.7z");

    auto* create = command->add_subcommand("create", "Add the files of FOLDER, with its sub-folders, to ARCHIVE");
    create->add_option("folder", options->folder, "The folder whose files are packed")->required();
    create->add_option("archive", options->archive, "The archive, created or updated")->required();
    create->add_flag("-v,--verbose", options->verbose, "Print the archiver's messages");
    create->callback([options, &context] { RunCreate(*options, context); });

    auto* extract = command->add_subcommand("extract", "Extract the files of ARCHIVE into FOLDER");
    // The positional order is the reverse of create's. "create notes notes.7z" and "extract
    // notes.7z notes" both end with folder "notes" and archive "notes.7z", so the order of these
    // two calls matters.
    extract->add_option("archive", options->archive, "The archive")->required();
    extract->add_option("folder", options->folder, "Where the files go; created when missing")->required();
    extract->add_flag("-v,--verbose", options->verbose, "Print the archiver's messages");
    extract->footer(
        "Files are written without their folders, unless two share a name: then the folders are kept.\n"
        "Files of the same name already in FOLDER are overwritten.");
    extract->callback([options, &context] { RunExtract(*options, context); });
}

}  // namespace kelvora::cli
