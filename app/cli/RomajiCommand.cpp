// kelvora-cli romaji: hiragana to romaji, for a text argument or line by line from standard input.
#include <ostream>

#include "app/cli/CliSupport.h"
#include "app/cli/TextInput.h"
#include "util/KanaToRomaji.h"
#include "base/Utf.h"

namespace kelvora::cli {
namespace {

void RunRomaji(const std::string& text, CommandContext& context) {
    if (text != StandardInputName) {
        if (!IsValidUtf8(text)) {
            ReportFailure(context, "TEXT", "not valid UTF-8");
            return;
        }
        WriteUtf8(context, KanaToRomaji(Utf8ToUtf16(text)));
        context.out << '\n';
        FinishOutput(context);
        return;
    }
    std::u16string input;
    if (!ReadInputText(text, context, input)) return;
    // One output line per input line: the conversion itself drops line breaks, and marks pending
    // at the end of a line do not reach into the next.
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find(u'\n', start);
        if (end == std::u16string::npos) end = input.size();
        WriteUtf8(context, KanaToRomaji(std::u16string_view(input).substr(start, end - start)));
        context.out << '\n';
        start = end + 1;
    }
    FinishOutput(context);
}

}  // namespace

void RegisterRomajiCommand(CLI::App& app, CommandContext& context) {
    auto text = std::make_shared<std::string>(std::string(StandardInputName));
    auto* command = app.add_subcommand(
        "romaji", "Write hiragana in romaji (si, ti, tu, hu, zi); everything else is dropped");
    command->add_option("text", *text, "Hiragana text, or - for standard input (UTF-8)");
    command->footer("Reads TEXT, or standard input line by line when TEXT is - or missing.\n"
                    "Example: kelvora-cli romaji きょうと  ->  kyouto\n");
    command->callback([text, &context] { RunRomaji(*text, context); });
}

}  // namespace kelvora::cli
