// kelvora-cli analyze: each file analysed exactly as a file dropped onto the dialog; folders file
// by file; or several files as one list.
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

#include "analysis/AnalysisRun.h"
#include "app/cli/CliSupport.h"
#include "app/cli/JsonPaths.h"
#include "segment/SegmentationSettings.h"
#include "textfile/FileError.h"
#include "base/Utf.h"

namespace kelvora::cli {
namespace {

// The dialog's controls, as the command line shows them: figures kept for printing, a progress
// bar on standard error when that is a terminal.
class CliAnalysisView : public AnalysisView {
public:
    // The err stream is held by reference, so it must outlive the view. RunAnalyze builds one view
    // and passes it to the run of each input in turn.
    CliAnalysisView(int languageIndex, std::ostream& err, bool showProgress)
        : languageIndex_(languageIndex), err_(err), showProgress_(showProgress) {}

    // The path is dropped here because PrintSummary prints the path it is handed.
    void SetPathText(std::u16string_view) override {}
    int LanguageIndex() override { return languageIndex_; }
    // Forgetting the last drawn percentage makes the first position of a new range draw again,
    // even when it gives the same percentage as the end of the previous range.
    void SetProgressRange(int count) override {
        count_ = count;
        lastDrawn_ = -1;
    }
    // The position is 0-based, hence the + 1. With a count of 400, position 99 gives 100 * 100 /
    // 400 = 25 percent and 25 * 40 / 100 = 10 filled cells of 40.
    void SetProgressPosition(int position) override {
        // The count is the divisor below, so an empty range has to leave here.
        if (!showProgress_ || count_ <= 0) return;
        // The product is taken in long long: from about 21 million positions on, a hundredfold
        // would overflow a 32-bit int.
        const int percent = static_cast<int>(100LL * (position + 1) / count_);
        // Redraws once per whole percent instead of once per position. Of 400 positions, number
        // 100 still gives 25 percent and writes nothing.
        if (percent == lastDrawn_) return;
        lastDrawn_ = percent;
        const int filled = percent * BarWidth / 100;
        err_ << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(BarWidth - filled), ' ') << "] " << percent << '%' << std::flush;
    }
    // Keeps the latest text of each field as UTF-8. The next input overwrites it, so PrintSummary
    // has to read the fields before another run starts.
    void SetResultField(ResultField field, std::u16string_view text) override { fields_[field] = Utf16ToUtf8(text); }
    // The bar is wiped first; otherwise the message would continue on the bar's line.
    void ShowMessage(std::u16string_view text) override {
        EndProgress();
        PrintMessage(err_, Utf16ToUtf8(text));
    }
    void PumpOneMessage() override {}

    // Safe to call repeatedly: lastDrawn_ is -1 unless a bar is on screen, and then nothing is
    // written.
    void EndProgress() {
        // The full bar takes 1 + 40 + 2 + 4 = 47 columns with "100%", so BarWidth + 8 = 48 blanks
        // cover it. The second carriage return lets the next output start in the first column.
        if (lastDrawn_ >= 0) err_ << '\r' << std::string(BarWidth + 8, ' ') << '\r' << std::flush;
        lastDrawn_ = -1;
    }
    // The lookup inserts an empty string for a field that was not set, which is why this method
    // cannot be const.
    const std::string& Field(ResultField field) { return fields_[field]; }

private:
    static constexpr int BarWidth = 40;
    int languageIndex_;
    std::ostream& err_;
    bool showProgress_;
    int count_ = 0;
    // Percentage of the bar now on screen; -1 means there is none.
    int lastDrawn_ = -1;
    std::map<ResultField, std::string> fields_;
};

struct AnalyzeOptions {
    std::string language = "ja";
    std::string segmentationDump;
    std::string split;  // empty: the setting "analysis.split", else classic
    bool json = false;
    // Kept as text so that empty can mean "not given"; RunAnalyze parses it and words its own
    // error.
    std::string threshold;
    bool report = false;
    // Three states: without a value the setting stands, while true or false from the command line
    // replaces it. compareLong works the same way.
    std::optional<bool> paragraphs;
    std::optional<bool> compareLong;
    bool recursive = false;
    std::vector<std::string> includes;
    bool across = false;
    std::string output;
    std::vector<std::string> files;
};

// Kelvora's own outputs, never analysed when a folder is walked: NAME.sim[.EXT], NAME.uni[.EXT]
// and NAME.report.html.
bool IsResultFile(const std::filesystem::path& path) {
    // Just the last path component is matched. "notes.sim.txt" fits "*.sim.*" and is a result,
    // whereas "notes.similar" fits none of the masks.
    const std::string name = path.filename().string();
    for (const char* mask : {"*.sim", "*.sim.*", "*.uni", "*.uni.*", "*.report.html"}) {
        if (::fnmatch(mask, name.c_str(), 0) == 0) return true;
    }
    return false;
}

// An empty list admits every file; otherwise one matching mask is enough. Masks see the bare name,
// so a mask containing a slash matches nothing.
bool IsIncluded(const std::filesystem::path& path, const std::vector<std::string>& includes) {
    if (includes.empty()) return true;
    const std::string name = path.filename().string();
    return std::any_of(includes.begin(), includes.end(),
                       [&](const std::string& mask) { return ::fnmatch(mask.c_str(), name.c_str(), 0) == 0; });
}

// The files to analyse: a file as given, a folder as its matching files in name order (with its
// subfolders when recursive). A folder that cannot be read is reported and counts as a failure.
std::vector<std::filesystem::path> ExpandInputs(const AnalyzeOptions& options, CommandContext& context, bool& sawFolder) {
    // The order of the arguments is kept and sorting happens within each folder. Duplicates stay:
    // a file named directly and also found in a folder is analysed twice.
    std::vector<std::filesystem::path> inputs;
    for (const auto& file : options.files) {
        const std::filesystem::path path(file);
        std::error_code error;
        // A path that does not exist is not a directory either, so it is passed on as a file and
        // left to the analysis. The result-file and --include filters are not applied to paths on
        // this branch.
        if (!std::filesystem::is_directory(path, error)) {
            inputs.push_back(path);
            continue;
        }
        // Set even when the folder yields no file, so the totals line still appears.
        sawFolder = true;
        std::vector<std::filesystem::path> found;
        auto consider = [&](const std::filesystem::directory_entry& entry) {
            std::error_code typeError;
            // The error_code overload keeps an unreadable entry from throwing; such an entry
            // counts as not regular and is left out. Links to regular files are accepted, since
            // the check follows them.
            if (entry.is_regular_file(typeError) && !IsResultFile(entry.path()) && IsIncluded(entry.path(), options.includes)) {
                found.push_back(entry.path());
            }
        };
        // A subfolder without read permission is passed over instead of ending the walk. Links to
        // folders are not followed, because that option is not set.
        const auto walkOptions = std::filesystem::directory_options::skip_permission_denied;
        if (options.recursive) {
            std::filesystem::recursive_directory_iterator walk(path, walkOptions, error);
            // increment(error) is used in place of ++, which would throw. The loop tests the error
            // first, so a failed step ends the walk.
            for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) consider(*walk);
        } else {
            std::filesystem::directory_iterator walk(path, walkOptions, error);
            for (; !error && walk != std::filesystem::directory_iterator(); walk.increment(error)) consider(*walk);
        }
        // Files found before the error stay in the list and are still analysed; the exit status
        // already records the failure.
        if (error) {
            PrintMessage(context.err, file + ": " + error.message());
            context.exitStatus = ExitFailure;
        }
        // Directory iteration has no defined order; sorting makes the output, and the order of
        // sentences under --across, repeatable.
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return inputs;
}

// files counts each attempt, failed ones included; the three sentence figures add up successful
// runs only.
struct Totals {
    std::size_t files = 0;
    std::size_t failed = 0;
    std::size_t sentences = 0;
    std::size_t similar = 0;
    std::size_t unique = 0;
};

// JSON takes its numbers from the summary, while the text form prints the strings the analysis put
// into the view. The view must therefore still hold the fields of this same input.
void PrintSummary(const AnalyzeOptions& options, CommandContext& context, CliAnalysisView& view,
                  const std::filesystem::path& path, const AnalysisSummary& summary) {
    if (options.json) {
        nlohmann::ordered_json line = nlohmann::ordered_json::object();
        AddPath(line, "path", path);
        line["sentences"] = summary.sentences;
        line["similar"] = summary.similar;
        line["unique"] = summary.unique;
        AddPath(line, "sim_file", summary.files.similar);
        AddPath(line, "uni_file", summary.files.unique);
        // The key is absent, not null, when no report was written.
        if (summary.reportWritten) AddPath(line, "report_file", summary.files.report);
        // The replace handler substitutes invalid UTF-8; the default handler would throw and end
        // the run. Other non-ASCII characters are written as they are.
        context.out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
        context.out << path.string() << '\n'
                    << "  類似文：   " << view.Field(ResultField::SimilarCount) << ' '
                    << view.Field(ResultField::SimilarShare) << '\n'
                    << "  非類似文： " << view.Field(ResultField::UniqueCount) << ' '
                    << view.Field(ResultField::UniqueShare) << '\n'
                    << "  " << summary.files.similar.string() << '\n'
                    << "  " << summary.files.unique.string() << '\n';
        if (summary.reportWritten) context.out << "  " << summary.files.report.string() << '\n';
    }
    // Flushed per input so that a reader on a pipe gets each result before the next analysis
    // begins.
    context.out.flush();
}

// Settings are loaded first and then overridden by the options that were given. Arguments are
// checked before any input is touched, so a usage error leaves no result files behind.
void RunAnalyze(const AnalyzeOptions& options, CommandContext& context) {
    std::string settingsProblem;
    AnalysisOptions analysis = AnalysisOptionsFromSettings(&settingsProblem);
    // A problem in the settings is reported but does not stop the run or change the exit status.
    if (!settingsProblem.empty()) PrintMessage(context.err, settingsProblem);
    // The dialog's setting: the command line writes a report only when asked with --report.
    analysis.htmlReport = options.report;
    if (!options.threshold.empty()) {
        const auto threshold = ParseThreshold(options.threshold);
        if (!threshold) {
            PrintMessage(context.err, "--threshold " + options.threshold + ": expected a number T with 0 < T <= 1");
            context.exitStatus = ExitUsage;
            return;
        }
        analysis.threshold = *threshold;
    }
    if (options.paragraphs) analysis.paragraphs = *options.paragraphs;
    if (options.compareLong) analysis.compareLong = *options.compareLong;
    // The two sides differ exactly when one of the options is given without the other: --across
    // alone compares true with false and is refused.
    if (options.across != !options.output.empty()) {
        PrintMessage(context.err, "--across and --output NAME go together");
        context.exitStatus = ExitUsage;
        return;
    }

    SplitModeChoice split = SplitModeSetting();
    // The dereference relies on the IsMember check in RegisterAnalyzeCommand, which lets only
    // classic and natural through. Setting invalidValue to nullopt means a bad value in the
    // settings does not matter once --split is given.
    if (!options.split.empty()) split = {*ParseSplitMode(options.split), std::nullopt};
    if (split.invalidValue) {
        PrintMessage(context.err,
                     "setting [analysis] split: \"" + *split.invalidValue + "\" is neither classic nor natural");
        context.exitStatus = ExitFailure;
        return;
    }
    analysis.split = split.mode;
    // The early returns all lie above this line, so none of them has an override to undo.
    if (!options.segmentationDump.empty()) OverrideSegmentationDumpPath(std::filesystem::path(options.segmentationDump));
    // isatty asks about the process's standard error, which says nothing about another stream in
    // context.err; hence the address comparison first.
    const bool showProgress = &context.err == &std::cerr && ::isatty(STDERR_FILENO) != 0;
    CliAnalysisView view(options.language == "ja" ? 0 : 1, context.err, showProgress);
    bool sawFolder = false;
    const auto inputs = ExpandInputs(options, context, sawFolder);
    Totals totals;
    // Runs one analysis and does the bookkeeping around it. A FileError or an unanalysed summary
    // marks the exit status and returns, so the loop below goes on with the next input.
    auto analyse = [&](const std::filesystem::path& shownPath, auto&& run) {
        ++totals.files;
        AnalysisSummary summary;
        try {
            summary = run();
            view.EndProgress();
        } catch (const FileError& error) {
            // The bar must be gone before the message is printed on the same stream.
            view.EndProgress();
            PrintMessage(context.err, error.what());
            context.exitStatus = ExitFailure;
            ++totals.failed;
            return;
        }
        if (!summary.analysed) {
            context.exitStatus = ExitFailure;
            ++totals.failed;
            return;
        }
        totals.sentences += summary.sentences;
        totals.similar += summary.similar;
        totals.unique += summary.unique;
        PrintSummary(options, context, view, shownPath, summary);
    };
    if (options.across) {
        const std::filesystem::path output(options.output);
        // The arguments can all be folders without a matching file, so an empty list is possible
        // although the files option is required.
        if (inputs.empty()) {
            PrintMessage(context.err, "no input files");
            context.exitStatus = ExitFailure;
        } else {
            analyse(output, [&] { return RunAnalysisAcross(view, inputs, output, analysis); });
        }
    } else {
        for (const auto& path : inputs) analyse(path, [&] { return RunAnalysis(view, path, analysis); });
    }
    // Files named one by one get no totals line, and --across already yields a single summary for
    // everything.
    if (sawFolder && !options.across) {
        if (options.json) {
            nlohmann::ordered_json line = nlohmann::ordered_json::object();
            line["files"] = totals.files;
            line["failed"] = totals.failed;
            line["sentences"] = totals.sentences;
            line["similar"] = totals.similar;
            line["unique"] = totals.unique;
            context.out << line.dump() << '\n';
        } else {
            context.out << "合計: " << totals.files << " files (" << totals.failed << " failed), " << totals.sentences
                        << " sentences, " << totals.similar << " similar, " << totals.unique << " unique\n";
        }
    }
    // Clears the override so that it does not outlast this command.
    OverrideSegmentationDumpPath(std::nullopt);
}

}  // namespace

void RegisterAnalyzeCommand(CLI::App& app, CommandContext& context) {
    // The parser keeps references to these fields and fills them after this function has returned.
    // The callback's copy of the shared_ptr keeps them alive; context is captured by reference and
    // must outlive the parse.
    auto options = std::make_shared<AnalyzeOptions>();
    auto* command = app.add_subcommand(
        "analyze", "Find near-duplicate sentences; writes NAME.sim.EXT and NAME.uni.EXT beside each file");
    command->add_option("--lang", options->language, "Language of the text: ja (default) or en")
        ->check(CLI::IsMember({"ja", "en"}));
    command->add_option("--segmentation-dump", options->segmentationDump,
                        "Where English mode writes the segmented text (overrides the settings file)");
    command->add_option("--split", options->split,
                        "Where sentences end: classic (the rule tables, default) or natural (as a reader "
                        "ends them); overrides the setting [analysis] split")
        ->check(CLI::IsMember({"classic", "natural"}));
    command->add_flag("--json", options->json, "One JSON object per file on standard output");
    command->add_option("--threshold", options->threshold,
                        "Similarity at or above which a sentence joins a group, 0 < T <= 1 (default 0.8, or "
                        "[analysis] threshold)");
    command->add_flag("--report", options->report, "Also write NAME.report.html: bands, groups, marked differences");
    // The "!" form stores false. When neither spelling is used the optional stays empty and the
    // setting decides.
    command->add_flag("--paragraphs,!--no-paragraphs", options->paragraphs,
                      "Join the lines of each paragraph before cutting sentences (hard-wrapped text)");
    command->add_flag("--compare-long,!--no-compare-long", options->compareLong,
                      "Also compare pairs longer than 1,997 units together");
    command->add_flag("--recursive,-r", options->recursive, "Walk folders given as inputs with their subfolders");
    command->add_option("--include", options->includes, "Only files of folders whose name matches MASK (may be repeated)")
        ->type_name("MASK");
    command->add_flag("--across", options->across, "All files as one list, results to --output NAME");
    command->add_option("--output", options->output, "Name of the result files of --across (NAME.sim.EXT ...)")
        ->type_name("NAME");
    command->add_option("files", options->files, "Text files or folders to analyse, in any supported encoding")->required();
    command->callback([options, &context] { RunAnalyze(*options, context); });
}

}  // namespace kelvora::cli
