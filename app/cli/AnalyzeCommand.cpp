// kelvora-cli analyze: each file analysed exactly as a file dropped onto the dialog.
#include <unistd.h>

#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

#include "analysis/AnalysisRun.h"
#include "app/cli/CliSupport.h"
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

// The bytes of a path with every byte outside printable ASCII, and "%" itself, written as %XX.
std::string PercentEncoded(std::string_view bytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '%') {
            encoded.push_back(c);
        } else {
            encoded += {'%', Hex[byte >> 4], Hex[byte & 0x0F]};
        }
    }
    return encoded;
}

// JSON strings hold Unicode text, file names hold bytes. A path goes under name as text, each
// byte that is not UTF-8 shown as U+FFFD; when there are such bytes, name + "_bytes" tells them
// all, percent-encoded.
void AddPath(nlohmann::ordered_json& object, const std::string& name, const std::filesystem::path& path) {
    object[name] = Utf16ToUtf8(PathToUtf16(path));
    if (!IsValidUtf8(path.native())) object[name + "_bytes"] = PercentEncoded(path.native());
}

struct AnalyzeOptions {
    std::string language = "ja";
    std::string segmentationDump;
    bool json = false;
    std::vector<std::string> files;
};

void RunAnalyze(const AnalyzeOptions& options, CommandContext& context) {
    if (!options.segmentationDump.empty()) OverrideSegmentationDumpPath(std::filesystem::path(options.segmentationDump));
    const bool showProgress = &context.err == &std::cerr && ::isatty(STDERR_FILENO) != 0;
    CliAnalysisView view(options.language == "ja" ? 0 : 1, context.err, showProgress);
    for (const auto& file : options.files) {
        const std::filesystem::path path(file);
        AnalysisSummary summary;
        try {
            summary = RunAnalysis(view, path);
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
    command->add_flag("--json", options->json, "One JSON object per file on standard output");
    command->add_option("files", options->files, "Text files to analyse, in any supported encoding")->required();
    command->callback([options, &context] { RunAnalyze(*options, context); });
}

}  // namespace kelvora::cli
