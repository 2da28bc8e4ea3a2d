// kelvora-cli detect: how a file's encoding is decided when it is read.
#include <ostream>

#include "app/cli/CliSupport.h"
#include "textfile/TextFile.h"

namespace kelvora::cli {
namespace {

void RunDetect(const std::vector<std::string>& files, CommandContext& context) {
    for (const auto& file : files) {
        std::string error;
        const ByteBlock bytes = ReadWholeFile(file, &error);
        if (!error.empty()) {
            context.err << "kelvora-cli: " << file << ": " << error << std::endl;
            context.exitStatus = ExitFailure;
            continue;
        }
        std::vector<DetectionCandidate> candidates;
        const unsigned codePage = DetectCodePage(bytes, candidates);
        const bool hasBom = bytes.size() >= 2 && SniffByteOrderMark(bytes).length > 0;
        context.out << file << '\n'
                    << "  code page: " << codePage << '\n'
                    << "  byte order mark: " << (hasBom ? "yes" : "no") << '\n'
                    << "  candidates:";
        if (hasBom) {
            context.out << " (not asked: the byte order mark decides)";
        } else if (candidates.empty()) {
            context.out << " none";
        }
        context.out << '\n';
        for (const auto& candidate : candidates) {
            context.out << "    " << candidate.name << " (code page " << candidate.codePage << ", confidence "
                        << candidate.confidence << ")\n";
        }
    }
}

}  // namespace

void RegisterDetectCommand(CLI::App& app, CommandContext& context) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto* command = app.add_subcommand("detect", "Show the code page a file is read in, and the detector's candidates");
    command->add_option("files", *files, "Files to inspect")->required();
    command->callback([files, &context] { RunDetect(*files, context); });
}

}  // namespace kelvora::cli
