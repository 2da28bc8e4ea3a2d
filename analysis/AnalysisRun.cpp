#include "analysis/AnalysisRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "analysis/SimilarityGrouping.h"
#include "segment/EnglishSplitter.h"
#include "segment/JapaneseSplitter.h"
#include "segment/NaturalSplitter.h"
#include "textfile/CodePages.h"
#include "textfile/TextFile.h"
#include "base/JapaneseLocale.h"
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

}  // namespace

ResultFilePaths ResultFilePathsFor(const std::filesystem::path& input) {
    const std::string& whole = input.native();
    const std::size_t nameStart = whole.rfind('/') == std::string::npos ? 0 : whole.rfind('/') + 1;
    std::size_t dot = whole.rfind('.');
    if (dot == std::string::npos || dot < nameStart) dot = whole.size();
    const std::string stem = whole.substr(0, dot);
    const std::string extension = whole.substr(dot);
    return {stem + ".sim" + extension, stem + ".uni" + extension};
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

bool BuildSentenceList(AnalysisView& view, const std::filesystem::path& path, SentenceList& list, SplitMode splitMode) {
    BusyCursor busy;
    if (!CanOpenForReading(path)) {
        view.ShowMessage(FormatMessage(OpenFailedMessage, PathToUtf16(path)));
        return false;
    }
    const CancelFlag neverCancelled{0};
    std::u16string text;
    bool hadBom = false;
    ReadTextFile(neverCancelled, path, text, hadBom);
    // A NUL character does not occur in text: the file is binary, or an encoding went undetected.
    // Analysing it would write pages of garbage as sentences. Nor may a file with content that
    // decodes to nothing (no code page found, no converter) pass as an empty text.
    std::error_code sizeError;
    const bool hasContent = std::filesystem::file_size(path, sizeError) > 0 && !sizeError;
    if (text.find(u'\0') != std::u16string::npos || (text.empty() && !hadBom && hasContent)) {
        view.ShowMessage(FormatMessage(NotTextMessage, PathToUtf16(path)));
        return false;
    }
    if (splitMode == SplitMode::Natural) {
        view.LanguageIndex() == 0 ? SplitJapaneseSentencesNaturally(text) : SplitEnglishSentencesNaturally(text);
    } else if (view.LanguageIndex() == 0) {
        SplitJapaneseSentences(text);
    } else {
        SplitEnglishSentences(text);
    }
    AppendLines(text, list);
    return true;
}

AnalysisSummary RunAnalysis(AnalysisView& view, const std::filesystem::path& path, SplitMode splitMode) {
    AnalysisSummary summary;
    view.SetPathText(PathToUtf16(path));
    SelectJapaneseLocale();

    SentenceList sentences;
    if (!BuildSentenceList(view, path, sentences, splitMode)) {
        // Nothing was read: earlier result files stay as they are, and no stale figures are shown.
        view.SetProgressRange(0);
        for (auto field : {ResultField::SimilarCount, ResultField::SimilarShare, ResultField::UniqueCount,
                           ResultField::UniqueShare}) {
            view.SetResultField(field, u"");
        }
        return summary;
    }
    const std::size_t total = sentences.size();
    view.SetProgressRange(static_cast<int>(total));

    const auto groups = FindSimilarGroups(sentences, [&view](std::size_t head) {
        view.SetProgressPosition(static_cast<int>(head));
        if (head % PumpInterval == 0) view.PumpOneMessage();
    });

    std::u16string similarText;
    std::u16string uniqueText;
    std::size_t uniqueCount = 0;
    for (const auto& group : groups) {
        const std::u16string& head = sentences[group.head];
        if (group.members.empty()) {
            uniqueText += head;
            uniqueText += u'\n';
            ++uniqueCount;
            continue;
        }
        similarText += head;
        similarText += u'\n';
        for (auto member : group.members) {
            similarText += sentences[member];
            similarText += u'\n';
        }
        similarText += u'\n';
    }

    summary.analysed = true;
    summary.sentences = total;
    summary.unique = uniqueCount;
    summary.similar = total - uniqueCount;
    view.SetResultField(ResultField::SimilarCount, FormatCount(summary.similar));
    view.SetResultField(ResultField::SimilarShare, FormatShare(summary.similar, total));
    view.SetResultField(ResultField::UniqueCount, FormatCount(summary.unique));
    view.SetResultField(ResultField::UniqueShare, FormatShare(summary.unique, total));

    summary.files = ResultFilePathsFor(path);
    WriteTextFile(summary.files.similar, similarText, CodePageUtf16Le, true);
    WriteTextFile(summary.files.unique, uniqueText, CodePageUtf16Le, true);
    return summary;
}

}  // namespace kelvora
