// kelvora-cli analyze: each file analysed exactly as a file dropped onto the dialog.
#include <unistd.h>

#include <iostream>
#include <map>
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
    CliAnalysisView(int languageIndex, std::ostream& err, bool showProgress)
        : languageIndex_(languageIndex), err_(err), showProgress_(showProgress) {}

    void SetPathText(std::u16string_view) override {}
    int LanguageIndex() override { return languageIndex_; }
    void SetProgressRange(int count) override {
        count_ = count;
        lastDrawn_ = -1;
    }
    void SetProgressPosition(int position) override {
        if (!showProgress_ || count_ <= 0) return;
        const int percent = static_cast<int>(100LL * (position + 1) / count_);
        if (percent == lastDrawn_) return;
        lastDrawn_ = percent;
        const int filled = percent * BarWidth / 100;
        err_ << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(BarWidth - filled), ' ') << "] " << percent << '%' << std::flush;
    }
    void SetResultField(ResultField field, std::u16string_view text) override { fields_[field] = Utf16ToUtf8(text); }
    void ShowMessage(std::u16string_view text) override {
        EndProgress();
        PrintMessage(err_, Utf16ToUtf8(text));
    }
    void PumpOneMessage() override {}

    void EndProgress() {
        if (lastDrawn_ >= 0) err_ << '\r' << std::string(BarWidth + 8, ' ') << '\r' << std::flush;
        lastDrawn_ = -1;
    }
    const std::string& Field(ResultField field) { return fields_[field]; }

private:
    static constexpr int BarWidth = 40;
    int languageIndex_;
    std::ostream& err_;
    bool showProgress_;
    int count_ = 0;
    int lastDrawn_ = -1;
    std::map<ResultField, std::string> fields_;
};

struct AnalyzeOptions {
    std::string language = "ja";
    std::string segmentationDump;
    std::string split;  // empty: the setting "analysis.split", else classic
    bool json = false;
    std::vector<std::string> files;
};

void RunAnalyze(const AnalyzeOptions& options, CommandContext& context) {
    SplitModeChoice split = SplitModeSetting();
    if (!options.split.empty()) split = {*ParseSplitMode(options.split), std::nullopt};
    if (split.invalidValue) {
        PrintMessage(context.err,
                     "setting [analysis] split: \"" + *split.invalidValue + "\" is neither classic nor natural");
        context.exitStatus = ExitFailure;
        return;
    }
    if (!options.segmentationDump.empty()) OverrideSegmentationDumpPath(std::filesystem::path(options.segmentationDump));
    const bool showProgress = &context.err == &std::cerr && ::isatty(STDERR_FILENO) != 0;
    CliAnalysisView view(options.language == "ja" ? 0 : 1, context.err, showProgress);
    for (const auto& file : options.files) {
        const std::filesystem::path path(file);
        AnalysisSummary summary;
        try {
            summary = RunAnalysis(view, path, split.mode);
            view.EndProgress();
        } catch (const FileError& error) {
            view.EndProgress();
            PrintMessage(context.err, error.what());
            context.exitStatus = ExitFailure;
            continue;
        }
        if (!summary.analysed) {
            context.exitStatus = ExitFailure;
            continue;
        }
        if (options.json) {
            nlohmann::ordered_json line = nlohmann::ordered_json::object();
            AddPath(line, "path", path);
            line["sentences"] = summary.sentences;
            line["similar"] = summary.similar;
            line["unique"] = summary.unique;
            AddPath(line, "sim_file", summary.files.similar);
            AddPath(line, "uni_file", summary.files.unique);
            context.out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        } else {
            context.out << file << '\n'
                        << "  類似文：   " << view.Field(ResultField::SimilarCount) << ' '
                        << view.Field(ResultField::SimilarShare) << '\n'
                        << "  非類似文： " << view.Field(ResultField::UniqueCount) << ' '
                        << view.Field(ResultField::UniqueShare) << '\n'
                        << "  " << summary.files.similar.string() << '\n'
                        << "  " << summary.files.unique.string() << '\n';
        }
        context.out.flush();
    }
    OverrideSegmentationDumpPath(std::nullopt);
}

}  // namespace

void RegisterAnalyzeCommand(CLI::App& app, CommandContext& context) {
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
    command->add_option("files", options->files, "Text files to analyse, in any supported encoding")->required();
    command->callback([options, &context] { RunAnalyze(*options, context); });
}

}  // namespace kelvora::cli
