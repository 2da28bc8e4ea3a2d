#include "analysis/AnalysisRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "analysis/ParagraphJoin.h"
#include "analysis/SimilarityGrouping.h"
#include "analysis/SimilarityReport.h"
#include "segment/EnglishSplitter.h"
#include "segment/JapaneseSplitter.h"
#include "segment/NaturalSplitter.h"
#include "textfile/CodePages.h"
#include "textfile/TextFile.h"
#include "base/JapaneseLocale.h"
#include "base/LargeBuffers.h"
#include "base/UserInterface.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

// One event is let through every this many heads.
constexpr std::size_t PumpInterval = 8;

bool CanOpenForReading(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool isFile = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return isFile;
}

std::u16string FormatCount(std::size_t count) { return Utf8ToUtf16(std::to_string(count)); }

bool IsLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

// The input line (1-based) where each sentence starts. Splitting only inserts line breaks and
// paragraph joining only replaces them, so the start of a sentence stands in the text as read, at
// or after the start of the one before; if a long beginning is not found (it was joined across a
// line end), a shorter one is looked for.
void LocateSentences(std::u16string_view original, const SentenceList& list, std::size_t first,
                     std::vector<std::uint32_t>& lineNumbers) {
    std::size_t cursor = 0;
    std::size_t line = 1;
    std::size_t counted = 0;  // line breaks before `counted` are in `line`
    for (std::size_t i = first; i < list.size(); ++i) {
        const std::u16string_view sentence = list[i];
        std::size_t found = std::u16string_view::npos;
        for (std::size_t probe : {std::size_t{16}, std::size_t{4}, std::size_t{1}}) {
            found = original.find(sentence.substr(0, std::min(probe, sentence.size())), cursor);
            if (found != std::u16string_view::npos) break;
        }
        if (found == std::u16string_view::npos) found = cursor;  // not in the text: the line of the one before
        for (; counted < found; ++counted) {
            const char16_t unit = original[counted];
            if (unit == u'\n' || (unit == u'\r' && (counted + 1 >= original.size() || original[counted + 1] != u'\n'))) ++line;
        }
        lineNumbers.push_back(static_cast<std::uint32_t>(line));
        cursor = found + 1;
        while (cursor < original.size() && cursor < found + sentence.size() && !IsLineBreak(original[cursor])) ++cursor;
    }
}

void ClearResultFields(AnalysisView& view) {
    view.SetProgressRange(0);
    for (auto field : {ResultField::SimilarCount, ResultField::SimilarShare, ResultField::UniqueCount, ResultField::UniqueShare}) {
        view.SetResultField(field, u"");
    }
}

}  // namespace

ResultFilePaths ResultFilePathsFor(const std::filesystem::path& input) {
    const std::string& whole = input.native();
    const std::size_t nameStart = whole.rfind('/') == std::string::npos ? 0 : whole.rfind('/') + 1;
    std::size_t dot = whole.rfind('.');
    if (dot == std::string::npos || dot < nameStart) dot = whole.size();
    const std::string stem = whole.substr(0, dot);
    const std::string extension = whole.substr(dot);
    return {stem + ".sim" + extension, stem + ".uni" + extension, stem + ".report.html"};
}

std::u16string FormatShare(std::size_t part, std::size_t total) {
    if (total == 0) return u"(-)";
    // "(%.1f%%)" as the C locale writes it: the figure never follows the desktop's decimal comma,
    // whatever locale the process has taken from its environment. to_chars ignores the locale and
    // rounds exactly like printf.
    char buffer[32] = "(";
    const double share = 100.0 * static_cast<double>(part) / static_cast<double>(total);
    const auto written = std::to_chars(buffer + 1, buffer + sizeof buffer - 2, share, std::chars_format::fixed, 1);
    char* end = written.ptr;
    *end++ = '%';
    *end++ = ')';
    return Utf8ToUtf16(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

bool BuildSentenceList(AnalysisView& view, const std::filesystem::path& path, SentenceList& list,
                       const AnalysisOptions& options, std::vector<std::uint32_t>* lineNumbers) {
    BusyCursor busy;
    if (!CanOpenForReading(path)) {
        view.ShowMessage(FormatMessage(OpenFailedMessage, PathToUtf16(path)));
        return false;
    }
    const CancelFlag neverCancelled{0};
    std::u16string text;
    bool hadBom = false;
    std::string readError;
    ReadTextFile(neverCancelled, path, text, hadBom, readError);
    if (readError == FileTooLargeReason) {
        view.ShowMessage(FormatMessage(TooLargeMessage, PathToUtf16(path)));
        return false;
    }
    // A NUL character does not occur in text: the file is binary, or an encoding went undetected.
    // Analysing it would write pages of garbage as sentences. Nor may a file with content that
    // decodes to nothing (no code page found, no converter) pass as an empty text.
    std::error_code sizeError;
    const bool hasContent = std::filesystem::file_size(path, sizeError) > 0 && !sizeError;
    if (text.find(u'\0') != std::u16string::npos || (text.empty() && !hadBom && hasContent)) {
        view.ShowMessage(FormatMessage(NotTextMessage, PathToUtf16(path)));
        return false;
    }
    const bool japanese = view.LanguageIndex() == 0;
    std::u16string original;
    if (lineNumbers != nullptr) original = text;
    if (options.paragraphs) text = JoinParagraphLines(text, japanese ? ParagraphLanguage::Japanese : ParagraphLanguage::English);
    if (options.split == SplitMode::Natural) {
        japanese ? SplitJapaneseSentencesNaturally(text) : SplitEnglishSentencesNaturally(text);
    } else if (japanese) {
        SplitJapaneseSentences(text);
    } else {
        SplitEnglishSentences(text);
    }
    const std::size_t first = list.size();
    AppendLines(text, list);
    if (lineNumbers != nullptr) LocateSentences(original, list, first, *lineNumbers);
    return true;
}

namespace {

// Everything after the list is built: grouping, figures, result files and the report.
AnalysisSummary AnalyseSentences(AnalysisView& view, const SentenceList& sentences, const ReportSources& sources,
                                 const std::filesystem::path& output, const AnalysisOptions& options) {
    AnalysisSummary summary;
    const std::size_t total = sentences.size();
    view.SetProgressRange(static_cast<int>(total));

    const PairRule rule = PairRuleFor(options);
    const auto groups = FindSimilarGroups(sentences, [&view](std::size_t head) {
        view.SetProgressPosition(static_cast<int>(head));
        if (head % PumpInterval == 0) view.PumpOneMessage();
    }, rule);

    // Each result file is as large as its share of the text: each is built at its exact size and
    // written before the other is built, so that only one of them is in memory at a time.
    std::size_t uniqueCount = 0;
    std::size_t similarUnits = 0;
    std::size_t uniqueUnits = 0;
    for (const auto& group : groups) {
        const std::size_t headUnits = sentences[group.head].size() + 1;
        if (group.members.empty()) {
            uniqueUnits += headUnits;
            ++uniqueCount;
            continue;
        }
        similarUnits += headUnits + 1;
        for (auto member : group.members) similarUnits += sentences[member].size() + 1;
    }
    auto resultText = [&](bool similar) {
        std::u16string text;
        ReserveLarge(text, similar ? similarUnits : uniqueUnits);
        for (const auto& group : groups) {
            if (group.members.empty() == similar) continue;
            text += sentences[group.head];
            text += u'\n';
            if (!similar) continue;
            for (auto member : group.members) {
                text += sentences[member];
                text += u'\n';
            }
            text += u'\n';
        }
        return text;
    };

    summary.analysed = true;
    summary.sentences = total;
    summary.unique = uniqueCount;
    summary.similar = total - uniqueCount;
    view.SetResultField(ResultField::SimilarCount, FormatCount(summary.similar));
    view.SetResultField(ResultField::SimilarShare, FormatShare(summary.similar, total));
    view.SetResultField(ResultField::UniqueCount, FormatCount(summary.unique));
    view.SetResultField(ResultField::UniqueShare, FormatShare(summary.unique, total));

    summary.files = ResultFilePathsFor(output);
    WriteTextFile(summary.files.similar, resultText(true), CodePageUtf16Le, true);
    WriteTextFile(summary.files.unique, resultText(false), CodePageUtf16Le, true);
    if (options.htmlReport) {
        ReportInput report{sentences, sources, groups, rule};
        report.english = view.LanguageIndex() != 0;
        report.similar = summary.similar;
        report.unique = summary.unique;
        WriteSimilarityReport(summary.files.report, report);
        summary.reportWritten = true;
    }
    return summary;
}

}  // namespace

AnalysisSummary RunAnalysis(AnalysisView& view, const std::filesystem::path& path, const AnalysisOptions& options) {
    view.SetPathText(PathToUtf16(path));
    SelectJapaneseLocale();

    SentenceList sentences;
    ReportSources sources;
    if (!BuildSentenceList(view, path, sentences, options, options.htmlReport ? &sources.lines : nullptr)) {
        // Nothing was read: earlier result files stay as they are, and no stale figures are shown.
        ClearResultFields(view);
        return {};
    }
    sources.fileNames.push_back(PathToUtf16(path.filename()));
    sources.title = PathToUtf16(path);
    return AnalyseSentences(view, sentences, sources, path, options);
}

AnalysisSummary RunAnalysisAcross(AnalysisView& view, const std::vector<std::filesystem::path>& inputs,
                                  const std::filesystem::path& output, const AnalysisOptions& options) {
    view.SetPathText(PathToUtf16(output));
    SelectJapaneseLocale();

    SentenceList sentences;
    ReportSources sources;
    for (const auto& input : inputs) {
        if (!BuildSentenceList(view, input, sentences, options, options.htmlReport ? &sources.lines : nullptr)) {
            ClearResultFields(view);
            return {};
        }
        sources.fileNames.push_back(PathToUtf16(input));
        sources.fileOf.resize(sentences.size(), static_cast<std::uint32_t>(sources.fileNames.size() - 1));
    }
    sources.title = PathToUtf16(output);
    return AnalyseSentences(view, sentences, sources, output, options);
}

}  // namespace kelvora
