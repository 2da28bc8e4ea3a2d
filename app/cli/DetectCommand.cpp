// kelvora-cli detect: how a file's encoding is decided when it is read.
#include <ostream>

#include "app/cli/CliSupport.h"
#include "textfile/CodePages.h"
#include "textfile/TextFile.h"

namespace kelvora::cli {
namespace {

// Explains a choice already made and does not influence it. A byte order mark outranks the
// candidates; after that, the first candidate with the chosen code page supplies its evidence.
std::string DecisionText(bool hasBom, unsigned codePage, const std::vector<DetectionCandidate>& candidates) {
    if (hasBom) return "byte order mark";
    for (const auto& candidate : candidates) {
        if (candidate.codePage == codePage) return candidate.evidence;
    }
    // Reached only when Shift_JIS was chosen without being a candidate itself. If the first
    // candidate is Western, its evidence is shown together with the reason the answer differs from
    // it.
    if (codePage == CodePageShiftJis && !candidates.empty() && candidates.front().codePage == CodePageWestern) {
        return candidates.front().evidence + " (called Western, but the bytes read as Shift_JIS)";
    }
    return "nothing: no candidate";
}

// Files are independent: one that cannot be read is reported and sets ExitFailure, and the loop
// goes on. A later readable file does not reset that status.
void RunDetect(const std::vector<std::string>& files, CommandContext& context) {
    for (const auto& file : files) {
        std::string error;
        const ByteBlock bytes = ReadWholeFile(file, &error);
        if (!error.empty()) {
            context.err << "kelvora-cli: " << file << ": " << error << std::endl;
            context.exitStatus = ExitFailure;
            continue;
        }
        // Declared inside the loop so that one file's candidates do not show up under the next.
        std::vector<DetectionCandidate> candidates;
        const unsigned codePage = DetectCodePage(bytes, candidates);
        // The size test comes first, so a block of zero or one byte is never passed to the sniffer
        // and counts as having no mark.
        const bool hasBom = bytes.size() >= 2 && SniffByteOrderMark(bytes).length > 0;
        context.out << file << '\n'
                    << "  code page: " << codePage << '\n'
                    << "  byte order mark: " << (hasBom ? "yes" : "no") << '\n'
                    << "  decided by: " << DecisionText(hasBom, codePage, candidates) << '\n'
                    << "  candidates:" << (candidates.empty() ? " none" : "") << '\n';
        for (const auto& candidate : candidates) {
            context.out << "    " << candidate.name << " (code page " << candidate.codePage << "): "
                        << candidate.evidence << '\n';
        }
    }
}

}  // namespace

void RegisterDetectCommand(CLI::App& app, CommandContext& context) {
    // Shared with the callback, because the parser fills the list long after registration has
    // returned.
    auto files = std::make_shared<std::vector<std::string>>();
    auto* command = app.add_subcommand("detect", "Show the code page a file is read in, and the detector's candidates");
    command->add_option("files", *files, "Files to inspect")->required();
    command->callback([files, &context] { RunDetect(*files, context); });
}

}  // namespace kelvora::cli
