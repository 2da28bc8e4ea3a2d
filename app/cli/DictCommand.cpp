// kelvora-cli dict: the replacement dictionary over one or more dictionary files (UTF-16LE with
// byte order mark, "key TAB value" per line), loaded in the order given.
#include <ostream>

#include "app/cli/CliSupport.h"
#include "app/cli/TextInput.h"
#include "util/ReplacementDictionary.h"
#include "base/Utf.h"

namespace kelvora::cli {
namespace {

// One set of options serves all five actions. Each action registers only the ones it uses, and the
// rest keep their defaults: input stays standard input, and an empty sort means no sorting.
struct DictOptions {
    std::vector<std::string> dictionaries;
    std::string input = std::string(StandardInputName);
    std::string sort;
    std::string output;
};

// Every file loaded, or false once one fails (its message is already shown).
bool LoadDictionaries(const DictOptions& options, ReplacementDictionary& dictionary, CommandContext& context) {
    for (const auto& file : options.dictionaries) {
        if (!dictionary.LoadFromFile(file)) {
            context.exitStatus = ExitFailure;
            return false;
        }
    }
    return true;
}

// The entry list has to be rebuilt from the loaded dictionary before it is sorted, since sorting
// works on that list. When sort is neither word, the order of the rebuild stays.
void RebuildSorted(const DictOptions& options, ReplacementDictionary& dictionary) {
    dictionary.RebuildEntryList();
    if (options.sort == "key") dictionary.SortEntriesByKey();
    if (options.sort == "value") dictionary.SortEntriesByValue();
}

enum class DictAction { Apply, Annotate, Count, List, Save };

// The dictionaries are loaded before any input is read, so a bad dictionary ends the command
// without waiting on standard input. Early returns skip FinishOutput; nothing has been written to
// the output at those points.
void RunDict(DictAction action, const DictOptions& options, CommandContext& context) {
    ReplacementDictionary dictionary;
    if (!LoadDictionaries(options, dictionary, context)) return;
    switch (action) {
    case DictAction::Apply:
    case DictAction::Annotate: {
        std::u16string text;
        if (!ReadInputText(options.input, context, text)) return;
        // Segmenting comes before either output call, and all of them get the same text. Changing
        // text between the calls would separate the segmentation from the text it was made for.
        dictionary.Segment(text);
        WriteUtf8(context, action == DictAction::Apply ? dictionary.ApplyReplacements(text)
                                                       : dictionary.AnnotateReplacements(text));
        break;
    }
    case DictAction::Count: {
        std::u16string text;
        if (!ReadInputText(options.input, context, text)) return;
        // The counts are kept in the dictionary and read back through Frequencies, so this call
        // has to come before the loop.
        dictionary.CountOccurrences(text);
        // std::to_string: a stream would group digits under a Japanese locale.
        for (const auto& item : dictionary.Frequencies()) {
            context.out << Utf16ToUtf8(item.key) << '\t' << std::to_string(item.count) << '\n';
        }
        break;
    }
    case DictAction::List:
        // Entries is read only after the rebuild, so that it covers every file loaded. Save
        // follows the same order below.
        RebuildSorted(options, dictionary);
        for (const auto& entry : dictionary.Entries()) {
            context.out << Utf16ToUtf8(entry.key) << '\t' << Utf16ToUtf8(entry.value) << '\n';
        }
        break;
    case DictAction::Save:
        RebuildSorted(options, dictionary);
        dictionary.SaveToFile(options.output);  // a FileError ends the command with status 1
        break;
    }
    FinishOutput(context);
}

}  // namespace

void RegisterDictCommand(CLI::App& app, CommandContext& context) {
    auto* dict = app.add_subcommand(
        "dict", "Replace, annotate, count or list with replacement dictionaries");
    // Exactly one action has to follow "dict"; without one the parser reports a usage error and no
    // callback of an action runs.
    dict->require_subcommand(1);
    dict->footer("Dictionary files are UTF-16LE with byte order mark, one \"key<TAB>value\" per line.\n"
                 "Example: kelvora-cli dict apply --dict words.dic text.txt\n");

    // One row of the table that drives registration. A new action needs a row here, a case in
    // RunDict and, if it takes arguments, a place in the conditions inside the loop.
    struct Action {
        DictAction action;
        const char* name;
        const char* description;
        const char* example;
    };
    const Action actions[] = {
        {DictAction::Apply, "apply", "Replace, left to right, the longest key at each position by its value",
         "kelvora-cli dict apply --dict words.dic text.txt"},
        {DictAction::Annotate, "annotate", "Write each key found followed by [value]",
         "kelvora-cli dict annotate -d words.dic - < text.txt"},
        {DictAction::Count, "count", "Count keys standing as words; prints key<TAB>count, highest first",
         "kelvora-cli dict count -d words.dic text.txt"},
        {DictAction::List, "list", "Print every entry as key<TAB>value",
         "kelvora-cli dict list -d words.dic -d more.dic --sort key"},
        {DictAction::Save, "save", "Write every entry to OUT as a dictionary file",
         "kelvora-cli dict save -d words.dic -d more.dic merged.dic"},
    };
    for (const auto& [action, name, description, example] : actions) {
        // A separate options object for each action, so that "list" and "save" can both bind
        // --sort without writing to the same field.
        auto options = std::make_shared<DictOptions>();
        auto* command = dict->add_subcommand(name, description);
        command->footer(std::string("Example: ") + example + "\n");
        command->add_option("--dict,-d", options->dictionaries, "Dictionary file; repeat to load several, in order")
            ->required()
            ->allow_extra_args(false);  // one file per --dict, so that the text file stays positional
        // Only the actions that read text get the optional file argument. Left out, input keeps
        // its default name for standard input.
        if (action == DictAction::Apply || action == DictAction::Annotate || action == DictAction::Count) {
            command->add_option("file", options->input,
                                "Text in any supported encoding; - or nothing for UTF-8 standard input");
        }
        if (action == DictAction::List || action == DictAction::Save) {
            // The check limits the value to the two words RebuildSorted compares with. Without the
            // option, sort stays empty.
            command->add_option("--sort", options->sort, "Order of the entries: key or value (default: trie order)")
                ->check(CLI::IsMember({"key", "value"}));
        }
        if (action == DictAction::Save) {
            command->add_option("out", options->output, "File to write (UTF-16LE with byte order mark)")
                ->required()
                ->check([](const std::string& out) { return out == StandardInputName ? std::string("save writes a file; use list for standard output") : std::string(); });
        }
        // The action is copied by an init-capture, since a structured binding cannot be captured
        // directly in C++17. The copy also outlives the local table, which is gone by the time the
        // callback runs.
        command->callback([action = action, options, &context] { RunDict(action, *options, context); });
    }
}

}  // namespace kelvora::cli
