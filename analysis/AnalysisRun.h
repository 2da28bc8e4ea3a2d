// One analysis run: read a text file, cut it into sentences, group the near-duplicates, write the
// ".sim" and ".uni" files beside the input and show the four figures. The run talks to its window
// only through AnalysisView and keeps all its state in its own locals, so a nested run started by
// the view's event pump does not disturb it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/AnalysisOptions.h"
#include "analysis/AnalysisView.h"
#include "analysis/SentenceList.h"
#include "segment/SplitMode.h"

namespace kelvora {

inline constexpr char16_t OpenFailedMessage[] = u"%s を開けませんでした。";
inline constexpr char16_t NotTextMessage[] = u"%s はテキストファイルではないため、解析しませんでした。";
inline constexpr char16_t TooLargeMessage[] = u"%s は 4 GiB 以上あるため、解析しませんでした。";

struct ResultFilePaths {
    std::filesystem::path similar;  // name.sim.ext
    std::filesystem::path unique;   // name.uni.ext
    std::filesystem::path report;   // name.report.html
};

// Inserts ".sim" and ".uni" before the extension, which starts at the last "." of the file name
// (report.txt gives report.sim.txt; README gives README.sim); the report replaces the extension
// with ".report.html" (report.txt gives report.report.html).
ResultFilePaths ResultFilePathsFor(const std::filesystem::path& input);

// "(33.3%)"; "(-)" when there is nothing to share out (total 0).
std::u16string FormatShare(std::size_t part, std::size_t total);

struct AnalysisSummary {
    bool analysed = false;  // false when the input could not be read as text (nothing was written)
    std::size_t sentences = 0;
    std::size_t similar = 0;
    std::size_t unique = 0;
    ResultFilePaths files;
    bool reportWritten = false;
};

// Reads, segments (language index 0: Japanese, else English) and cuts the file into sentences,
// appending them to the list. A file that cannot be opened, that is not text, or whose bytes
// decode to nothing is reported through the view; the list is then left as it was and the result
// is false. When lineNumbers is given, it receives for every appended sentence the line of the
// input where it starts (1-based), found by looking for the sentence's beginning in the text as
// read.
bool BuildSentenceList(AnalysisView& view, const std::filesystem::path& path, SentenceList& list,
                       const AnalysisOptions& options = {}, std::vector<std::uint32_t>* lineNumbers = nullptr);

// Throws FileError when a result file cannot be written (a failed English diagnostic copy is only
// reported, see SplitEnglishSentences); the result fields are filled by then, and the ".uni" file
// is not attempted when the ".sim" one fails, nor the report when either fails.
AnalysisSummary RunAnalysis(AnalysisView& view, const std::filesystem::path& path, const AnalysisOptions& options = {});

// The sentences of all inputs, in order, as one list: the result files (and the report) are
// named after `output`. An input that cannot be read is reported and nothing is written, since the
// result would silently lack its sentences.
AnalysisSummary RunAnalysisAcross(AnalysisView& view, const std::vector<std::filesystem::path>& inputs,
                                  const std::filesystem::path& output, const AnalysisOptions& options = {});

}  // namespace kelvora
