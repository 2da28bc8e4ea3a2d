// kelvora-cli search and replace: files and folders searched, or rewritten in place, each in its
// own encoding; XML files optionally only in the texts of the nodes an XPath selects.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/cli/CliSupport.h"
#include "app/cli/JsonPaths.h"
#include "app/cli/TextInput.h"
#include "base/Utf.h"
#include "util/PathHelpers.h"
#include "util/SearchDocument.h"
#include "util/XmlNodeTexts.h"

namespace kelvora::cli {
namespace {

// Set by Ctrl-C: the run stops between steps, and no file is left half-written (every write goes
// to a temporary file renamed over the old one).
CancelFlag interrupted{0};

// Does nothing but store into the flag, because very little else is allowed inside a signal
// handler. The loops over files and the calls given the flag do the actual stopping.
extern "C" void OnInterrupt(int) { interrupted.store(1); }

// Routes Ctrl-C to the cancel flag for its lifetime.
class InterruptScope {
public:
    // The flag is cleared before the handler is installed, so a Ctrl-C from an earlier run does
    // not stop this one, and one that arrives just after installation is not wiped out.
    InterruptScope() {
        interrupted.store(0);
        // The empty braces zero the structure, so no flags are set. In particular, system calls
        // are not asked to restart after the signal.
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previous_);
    }
    // Puts back whatever handled Ctrl-C before. The flag keeps its value until the next scope
    // clears it.
    ~InterruptScope() { ::sigaction(SIGINT, &previous_, nullptr); }
    // Not copyable, because each copy would restore the earlier handler when destroyed, the first
    // of them while the run still needs this one.
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    // Filled by the constructor's sigaction call and needed unchanged by the destructor.
    struct sigaction previous_ {};
};

// What search and replace have in common. The helpers below take this base, so both commands parse
// and prepare a run in the same way.
struct PatternOptions {
    bool regex = false;
    bool ignoreCase = false;
    std::string xpath;
    std::string include;
    std::string pattern;
    std::vector<std::string> paths;
};

struct SearchOptions : PatternOptions {
    int context = 40;
    bool json = false;
};

struct ReplaceOptions : PatternOptions {
    std::string replacement;
    bool dryRun = false;
};

// Binds the parser to fields of the caller's object, which therefore has to live until parsing is
// over. Both callers hold it in a shared pointer that their callback also keeps.
void AddPatternOptions(CLI::App* command, PatternOptions& options) {
    command->add_flag("--regex,-e", options.regex, "PATTERN is a regular expression (Perl syntax)");
    command->add_flag("--ignore-case,-i", options.ignoreCase,
                      "Ignore case (plain text: every script, full-width Ａ finds ａ; with --regex, as the regular "
                      "expression folds it)");
    command->add_option("--xpath,-x", options.xpath,
                        "In .xml files, only the texts of the nodes this XPath selects (a file that does not load "
                        "as XML is searched as text)");
    command->add_option("--include,-g", options.include, "Only files whose names match this mask, such as *.txt");
}

// The files to visit: named files as they are, folders walked through all their subfolders, in
// the order found; names that match nothing are reported.
std::vector<std::filesystem::path> CollectTargets(const PatternOptions& options, CommandContext& context, bool& failed) {
    const std::u16string mask = Utf8ToUtf16(options.include);
    std::vector<std::filesystem::path> targets;
    for (const auto& named : options.paths) {
        const std::filesystem::path path(named);
        const std::u16string shown = PathToUtf16(path);
        // The directory test comes first, so a path that is a folder is walked and not taken as a
        // single file.
        if (DirectoryExists(shown)) {
            std::vector<std::u16string> files;
            // The walk gets an empty mask, and the include mask is tested on each file's name
            // afterwards. With *.txt, a folder holding a.txt and b.md yields only a.txt, and
            // subfolder names are not held against the mask here.
            CollectDirectoryFiles(interrupted, files, true, shown, u"");
            for (const auto& file : files) {
                if (mask.empty() || MatchesFileMask(FileNameOf(file), mask)) targets.push_back(Utf16ToPath(file));
            }
        } else if (FileExists(shown)) {
            // The mask is not applied to a file the user named: with --include '*.txt', a named
            // notes.md is still visited.
            targets.push_back(path);
        } else {
            PrintMessage(context.err, named + ": No such file or directory");
            // A missing path does not end the run. The remaining paths are still visited, and the
            // callers turn this flag into their exit status.
            failed = true;
        }
    }
    return targets;
}

// The hit's own line: the context cut at the nearest line breaks.
std::u16string LineOfHit(const SearchHit& hit, std::u16string& before, std::u16string& after) {
    // With "one\ntwo " before the hit and " end\r\nnext" after it, before becomes "two " and after
    // becomes " end". Without a break both stay whole, so a long line shows only as much as the
    // context holds. Breaks inside the match itself are kept.
    before = hit.before;
    if (auto cut = before.find_last_of(u"\r\n"); cut != std::u16string::npos) before.erase(0, cut + 1);
    after = hit.after;
    if (auto cut = after.find_first_of(u"\r\n"); cut != std::u16string::npos) after.erase(cut);
    return before + hit.match + after;
}

// The JSON form carries the context uncut, line breaks included, while the plain form goes through
// LineOfHit first. Highlighting affects only the plain form.
void PrintHit(const SearchHit& hit, const std::filesystem::path& path, bool json, bool highlight, CommandContext& context) {
    if (json) {
        nlohmann::ordered_json line = nlohmann::ordered_json::object();
        AddPath(line, "path", path);
        line["line"] = hit.line;
        line["position"] = hit.position;
        line["length"] = hit.length;
        line["before"] = Utf16ToUtf8(hit.before);
        line["match"] = Utf16ToUtf8(hit.match);
        line["after"] = Utf16ToUtf8(hit.after);
        // An indent of -1 puts the whole object on one line, so a reader can take the output line
        // by line. The replace handler substitutes U+FFFD for invalid UTF-8, where the default
        // would throw and end the search.
        context.out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return;
    }
    // Called for the two trimmed parts, and the joined line it returns is not used, because the
    // colour codes have to go between the parts.
    std::u16string before, after;
    LineOfHit(hit, before, after);
    context.out << path.native() << ':' << hit.line << ':' << Utf16ToUtf8(before);
    if (highlight) context.out << "\x1b[1;31m";
    context.out << Utf16ToUtf8(hit.match);
    if (highlight) context.out << "\x1b[0m";
    context.out << Utf16ToUtf8(after) << '\n';
}

// The XPath is checked first and has its own message here. An invalid regular expression is told
// only by SetPattern's result, while a plain pattern has no failure path.
bool SetUpDocument(const PatternOptions& options, SearchDocument& document, CommandContext& context) {
    const std::u16string pattern = Utf8ToUtf16(options.pattern);
    const std::u16string xpath = Utf8ToUtf16(options.xpath);
    if (!xpath.empty() && !IsValidXmlNodeQuery(xpath)) {
        PrintMessage(context.err, "not a valid XPath: " + options.xpath);
        return false;
    }
    // The options say "ignore case" but the document takes "match case", hence the negation here
    // and in the later calls. For plain text the case choice is passed only with each search or
    // replace.
    if (options.regex) return document.SetPattern(!options.ignoreCase, pattern, xpath);
    document.SetTextPattern(pattern, xpath);
    return true;
}

// The pattern set on the document and the files to visit; false after a usage error is reported.
bool PrepareRun(const PatternOptions& options, SearchDocument& document, std::vector<std::filesystem::path>& targets,
                bool& failed, CommandContext& context) {
    // The pattern is settled before any folder is walked, so a mistake in it costs no walking and
    // no file is touched.
    if (!SetUpDocument(options, document, context)) {
        context.exitStatus = ExitUsage;
        return false;
    }
    targets = CollectTargets(options, context, failed);
    return true;
}

// The single document is reused for every target: its pattern is set once, and its text and load
// failure are read right after each Search, while they still belong to that file.
void RunSearch(const SearchOptions& options, CommandContext& context) {
    InterruptScope interruptScope;
    SearchDocument document;
    std::vector<std::filesystem::path> targets;
    bool failed = false;
    if (!PrepareRun(options, document, targets, failed, context)) return;
    // Colours need a real terminal. The address comparison excludes other streams, such as a
    // test's string stream, even when the process's own standard output is a terminal; isatty then
    // excludes pipes and files.
    const bool highlight = &context.out == &std::cout && ::isatty(STDOUT_FILENO) != 0 && !options.json;
    std::size_t found = 0;
    for (const auto& path : targets) {
        // Ends the loop between files. The same flag is passed into Search, so an interruption can
        // also be noticed while a file is being worked on.
        if (interrupted.load() != 0) break;
        std::vector<SearchHit> hits;
        document.Search(interrupted, path, options.regex, !options.ignoreCase, hits, options.context);
        if (!document.LoadFailure().empty()) {
            PrintMessage(context.err, path.string() + ": not searched: " + document.LoadFailure());
            failed = true;
            continue;
        }
        // Binary files are passed over, as text searches do; one the user named is said so.
        if (!hits.empty() && document.text.find(u'\0') != std::u16string::npos) {
            // A binary file given by its own path is mentioned, while one met inside a named
            // folder is skipped silently. Its hits are neither printed nor counted, and it does
            // not count as a failure.
            const bool named = std::find(options.paths.begin(), options.paths.end(), path.string()) != options.paths.end();
            if (named) PrintMessage(context.err, path.string() + ": binary file, not searched");
            continue;
        }
        for (const auto& hit : hits) PrintHit(hit, path, options.json, highlight, context);
        found += hits.size();
    }
    FinishOutput(context);
    if (interrupted.load() != 0) {
        PrintMessage(context.err, "interrupted");
        failed = true;
    }
    // Trouble outranks hits: five hits and one missing path give 2, not 0. With no trouble, hits
    // give 0 and none give 1. A status set earlier is left as it is.
    if (context.exitStatus == ExitSuccess) context.exitStatus = failed ? ExitUsage : (found > 0 ? ExitSuccess : ExitFailure);
}

// Each file goes through two passes, a search that counts and then the rewrite. Both get the same
// pattern, regex and case settings, which is what lets the first pass's count stand for the
// second.
void RunReplace(const ReplaceOptions& options, CommandContext& context) {
    InterruptScope interruptScope;
    SearchDocument document;
    std::vector<std::filesystem::path> targets;
    bool failed = false;
    if (!PrepareRun(options, document, targets, failed, context)) return;
    const std::u16string replacement = Utf8ToUtf16(options.replacement);
    std::size_t total = 0;
    std::size_t files = 0;
    for (const auto& path : targets) {
        if (interrupted.load() != 0) break;
        // Searched first: a file without a match is never rewritten, and the count is known.
        std::vector<SearchHit> hits;
        // No context is asked for, since only the line, the match and the number of hits are used.
        document.Search(interrupted, path, options.regex, !options.ignoreCase, hits, 0);
        if (!document.LoadFailure().empty()) {
            PrintMessage(context.err, path.string() + ": not changed: " + document.LoadFailure());
            failed = true;
            continue;
        }
        if (hits.empty()) continue;
        const std::string shown = path.string();
        if (options.dryRun) {
            for (const auto& hit : hits) {
                // The replacement is printed as typed. With a regular expression it is marked as a
                // format, because references such as $1 are not filled in here.
                context.out << shown << ':' << hit.line << ": " << Utf16ToUtf8(hit.match) << " -> "
                            << (options.regex ? "(format) " : "") << options.replacement << '\n';
            }
            context.out << shown << ": " << hits.size() << " replacement" << (hits.size() == 1 ? "" : "s")
                        << " (dry run, nothing written)\n";
            // A dry run adds to the same totals, so its last line counts what matched although
            // nothing was written.
            total += hits.size();
            ++files;
            continue;
        }
        // A true result means failure here, the opposite of SetPattern. Such a file is reported
        // and left out of both totals.
        if (document.ReplaceInFile(interrupted, path, options.regex, !options.ignoreCase, replacement)) {
            PrintMessage(context.err, shown + ": not changed: " + document.FailureReason());
            failed = true;
            continue;
        }
        context.out << shown << ": " << hits.size() << " replacement" << (hits.size() == 1 ? "" : "s") << '\n';
        total += hits.size();
        ++files;
    }
    // Printed even when nothing matched or the run was interrupted, and covers only the files
    // finished by then.
    context.out << "in all: " << total << " replacement" << (total == 1 ? "" : "s") << " in " << files << " file"
                << (files == 1 ? "" : "s") << (options.dryRun ? " (dry run, nothing written)" : "") << '\n';
    FinishOutput(context);
    if (interrupted.load() != 0) {
        PrintMessage(context.err, "interrupted; files already rewritten stay rewritten, no file is half-written");
        failed = true;
    }
    // Replace uses 1 for trouble where search uses 2, because finding no match is an ordinary
    // success here. A missing path among the targets also ends up as 1.
    if (failed && context.exitStatus == ExitSuccess) context.exitStatus = ExitFailure;
}

}  // namespace

void RegisterSearchCommand(CLI::App& app, CommandContext& context) {
    auto options = std::make_shared<SearchOptions>();
    auto* command = app.add_subcommand("search", "Search files and folders, each read in its own encoding");
    AddPatternOptions(command, *options);
    // The parser enforces the range, so RunSearch never sees a negative context.
    command->add_option("--context,-C", options->context, "Characters of context kept before a match (default 40)")
        ->check(CLI::Range(0, 100000));
    command->add_flag("--json", options->json, "One JSON object per hit: path, line, position, length, before, match, after");
    // Positional arguments are filled in the order they are added, so pattern has to come before
    // paths, which takes everything that remains.
    command->add_option("pattern", options->pattern, "What to find")->required();
    command->add_option("paths", options->paths, "Files and folders (folders are walked with their subfolders)")
        ->required();
    command->footer("Exit status: 0 when something was found, 1 when nothing, 2 on a usage error, an invalid\n"
                    "pattern or a file that could not be searched.\n"
                    "Example: kelvora-cli search --ignore-case --include '*.txt' 資料 ~/documents\n");
    // The callback owns a share of the options but only refers to the context, so the context has
    // to outlive the application object.
    command->callback([options, &context] { RunSearch(*options, context); });
}

void RegisterReplaceCommand(CLI::App& app, CommandContext& context) {
    auto options = std::make_shared<ReplaceOptions>();
    auto* command = app.add_subcommand(
        "replace", "Replace in files and folders, each rewritten in place in its own encoding");
    AddPatternOptions(command, *options);
    command->add_flag("--dry-run,-n", options->dryRun, "Show what would change; write nothing");
    // The order of these three additions is the order on the command line: "replace A B x y" reads
    // A as the pattern, B as the replacement, and x and y as paths.
    command->add_option("pattern", options->pattern, "What to replace")->required();
    command->add_option("replacement", options->replacement,
                        "The new text; with --regex a format where $1 or \\1 stands for group 1")
        ->required();
    command->add_option("paths", options->paths, "Files and folders (folders are walked with their subfolders)")
        ->required();
    command->footer("Each file keeps its code page and byte order mark and is replaced whole or not at all;\n"
                    "files without a match are not touched. Exit status: 0 when every file was handled, 1 when\n"
                    "any could not be rewritten, 2 on a usage error or an invalid pattern.\n"
                    "Example: kelvora-cli replace --include '*.txt' 資料 書類 ~/documents\n");
    command->callback([options, &context] { RunReplace(*options, context); });
}

}  // namespace kelvora::cli
