// kelvora-cli sniff: the Japanese encoding sniffer's verdict per file, by byte patterns alone.
#include <ostream>

#include "app/cli/CliSupport.h"
#include "app/cli/TextInput.h"
#include "textfile/JapaneseEncodingSniffer.h"

namespace kelvora::cli {
namespace {

// A file that cannot be read has already been reported by ReadInputBytes, which also marks the
// command as failed. The loop then goes on, so one bad name does not cost the verdicts of the
// others.
void RunSniff(const std::vector<std::string>& files, CommandContext& context) {
    JapaneseEncodingSniffer sniffer;
    for (const auto& file : files) {
        ByteBlock bytes;
        if (!ReadInputBytes(file, context, bytes)) continue;
        // The number goes through std::to_string, which gives plain digits whatever locale the
        // stream has: 50220 never gets a digit separator.
        const unsigned codePage = sniffer.DetectJapaneseEncoding(ByteView(bytes));
        context.out << file << ": " << std::to_string(codePage) << ' ' << JapaneseEncodingName(codePage) << '\n';
    }
    FinishOutput(context);
}

}  // namespace

void RegisterSniffCommand(CLI::App& app, CommandContext& context) {
    // The callback runs after this function has returned, so the lambda shares ownership of the
    // list the parser fills.
    auto files = std::make_shared<std::vector<std::string>>();
    auto* command = app.add_subcommand(
        "sniff", "Tell a Japanese file's encoding from byte patterns alone");
    command->add_option("files", *files, "Files to examine, - for standard input")->required();
    command->footer("Prints \"FILE: CODEPAGE NAME\" per file: ISO-2022-JP (50220), US-ASCII (20127), UTF-8 (65001),\n"
                    "EUC-JP (51932) or Shift_JIS (932).\n"
                    "Example: kelvora-cli sniff notes.txt  ->  notes.txt: 932 Shift_JIS\n");
    command->callback([files, &context] { RunSniff(*files, context); });
}

}  // namespace kelvora::cli
