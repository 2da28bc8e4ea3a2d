// kelvora-cli compare: the lines of OLD that NEW changed, each file read in its own encoding.
#include <ostream>

#include "app/cli/CliSupport.h"
#include "app/cli/TextInput.h"
#include "base/Utf.h"
#include "desktop/LineComparison.h"
#include "util/PathHelpers.h"
#include "util/SearchDocument.h"

namespace kelvora::cli {
namespace {

struct CompareOptions {
    std::string oldFile;
    std::string newFile;
};

// Both files must load and pass the text check before anything is compared. Trouble with either
// one, or a refused comparison, returns early with ExitUsage, so the report below is written only
// for a completed comparison.
void RunCompare(const CompareOptions& options, CommandContext& context) {
    const CancelFlag neverCancelled{0};
    SearchDocument oldDocument;
    SearchDocument newDocument;
    // The pairs hold pointers, so the loop fills the two documents declared above. OLD is handled
    // first, and a failure there means NEW is not opened.
    for (const auto& [name, document] : {std::pair{&options.oldFile, &oldDocument}, std::pair{&options.newFile, &newDocument}}) {
        const std::filesystem::path path(*name);
        if (!FileExists(PathToUtf16(path)) || DirectoryExists(PathToUtf16(path))) {
            ReportFailure(context, *name, DirectoryExists(PathToUtf16(path)) ? "Is a directory" : "No such file");
            context.exitStatus = ExitUsage;
            return;
        }
        document->LoadLines(neverCancelled, path);
        if (!document->LoadFailure().empty()) {
            ReportFailure(context, *name, document->LoadFailure());
            context.exitStatus = ExitUsage;
            return;
        }
        // An empty file has no bytes to tell an encoding from, so it skips this check and can be
        // compared as a version without text. With content, an undecided code page (0) or a NUL in
        // the decoded text rules the file out.
        const bool hasContent = std::filesystem::file_size(path) > 0;
        if (hasContent && (document->codePage == 0 || document->text.find(u'\0') != std::u16string::npos)) {
            ReportFailure(context, *name, "not a text file in an encoding Kelvora reads");
            context.exitStatus = ExitUsage;
            return;
        }
    }
    // A false result means the comparison was refused, and the message is made from the two line
    // counts. On success the report is left in oldDocument.
    if (!CompareLineLists(oldDocument, newDocument)) {
        PrintMessage(context.err, Utf16ToUtf8(LineComparisonRefusal(oldDocument.Lines().size(), newDocument.Lines().size())));
        context.exitStatus = ExitUsage;
        return;
    }
    // The report's line ends are CR LF, as the report is kept; a terminal wants LF.
    std::u16string report = oldDocument.comparisonReport;
    std::u16string shown;
    shown.reserve(report.size());
    for (std::size_t i = 0; i < report.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc". The bound on
        // i + 1 keeps a CR at the very end from reading past the text.
        if (report[i] == u'\r' && i + 1 < report.size() && report[i + 1] == u'\n') continue;
        shown += report[i];
    }
    WriteUtf8(context, shown);
    FinishOutput(context);
    // A non-empty report turns success into 1. A status that is already something else is kept.
    if (context.exitStatus == ExitSuccess && !report.empty()) context.exitStatus = ExitFailure;
}

}  // namespace

void RegisterCompareCommand(CLI::App& app, CommandContext& context) {
    // The parser writes into these fields after this function has returned. The callback's copy of
    // the pointer keeps them alive.
    auto options = std::make_shared<CompareOptions>();
    auto* command = app.add_subcommand("compare", "Report the lines of OLD that NEW changed, line by line");
    command->add_option("old", options->oldFile, "The first version, in any supported encoding")->required();
    command->add_option("new", options->newFile, "The second version, in any supported encoding")->required();
    command->footer(
        "Lines are paired by an edit distance; a line of OLD counts as unchanged when its paired line of NEW\n"
        "contains it. For each changed line: its number in OLD, then ↓ the old line and ↑ the new one.\n"
        "Exit status: 0 when no line changed, 1 when some did, 2 on trouble (a missing or unreadable file,\n"
        "files too large to compare).\n"
        "Example: kelvora-cli compare manual-v1.txt manual-v2.txt\n");
    command->callback([options, &context] { RunCompare(*options, context); });
}

}  // namespace kelvora::cli
