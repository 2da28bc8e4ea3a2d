// The near-duplicate report: one self-contained HTML page (no network, no outside scripts or
// fonts) beside the result files. It shows the run's figures, a table of similarity bands counted
// for every sentence against its most similar earlier sentence, and every group with each member's
// place in the input, its similarity to the head and the characters that differ marked. The page
// filters the groups by text and sorts them by size or similarity with an inline script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisOptions.h"
#include "analysis/SentenceList.h"
#include "analysis/SimilarityGrouping.h"

namespace kelvora {

// Where the sentences came from.
struct ReportSources {
    std::u16string title;                    // the input, or the output name of a run across files
    std::vector<std::u16string> fileNames;   // one per input
    std::vector<std::uint32_t> fileOf;       // per sentence; empty when there is one input
    std::vector<std::uint32_t> lines;        // per sentence, 1-based; empty when unknown
};

struct ReportInput {
    const SentenceList& sentences;
    const ReportSources& sources;
    const std::vector<SentenceGroup>& groups;
    PairRule rule;
    bool english = false;
    std::size_t similar = 0;
    std::size_t unique = 0;
};

enum class DifferenceKind { Same, Deleted, Inserted };
struct DifferencePart {
    DifferenceKind kind;
    std::u16string text;
    friend bool operator==(const DifferencePart&, const DifferencePart&) = default;
};

// The way from head to member along one longest common subsequence of their code units, widened
// so that every grapheme cluster is either kept whole or marked whole: a surrogate pair or a
// letter with its combining marks is never split. Between two kept runs the deleted part comes
// before the inserted one. nullopt when the pair is too long to align in reasonable memory.
std::optional<std::vector<DifferencePart>> MarkDifferences(std::u16string_view head, std::u16string_view member);

// Offsets of the grapheme cluster boundaries of the text, 0 and text.size() included.
std::vector<std::size_t> GraphemeBoundaries(std::u16string_view text);

struct BandFigures {
    std::size_t sentences = 0;
    std::size_t characters = 0;  // code points
    std::size_t words = 0;       // runs of letters and digits
};

// The band table: per band, the sentences whose most similar earlier sentence falls into it.
std::vector<BandFigures> CountBands(const SentenceList& sentences, const std::vector<SimilarityBand>& bands);

// The whole page, UTF-16.
std::u16string BuildSimilarityReport(const ReportInput& input);

// Writes the page as UTF-8; throws FileError like WriteTextFile.
void WriteSimilarityReport(const std::filesystem::path& path, const ReportInput& input);

}  // namespace kelvora
