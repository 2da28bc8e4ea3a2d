// The choices of one analysis run: the similarity threshold, how the text is cut, which pairs are
// compared and which extra outputs are written. A default-constructed AnalysisOptions gives the
// classic run: threshold 0.8, lines as they stand, pairs beyond MaxComparedLength never similar,
// only the ".sim" and ".uni" files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/SentenceSimilarity.h"
#include "segment/SplitMode.h"

namespace kelvora {

// A threshold as an exact fraction, so that every decision is made in integers: a pair with LCS L
// and lengths m + n is similar when 2L / (m + n) >= numerator / denominator, that is when
// 2 * denominator * L >= numerator * (m + n). 0 < numerator <= denominator.
struct ThresholdFraction {
    std::uint32_t numerator = 4;
    std::uint32_t denominator = 5;

    double AsDouble() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
    friend bool operator==(const ThresholdFraction&, const ThresholdFraction&) = default;
};

// Reads "0.8", "1", ".95" or "0.955" (at most six decimals) as a fraction in lowest terms; nullopt
// for anything else, and for values outside 0 < T <= 1.
std::optional<ThresholdFraction> ParseThreshold(std::string_view text);

// "0.8", "0.95", "1": the threshold as the user writes it.
std::string FormatThreshold(const ThresholdFraction& threshold);

// How one pair is decided: the threshold, and the longest m + n that is compared at all.
struct PairRule {
    ThresholdFraction threshold{};
    std::size_t maxTotal = MaxComparedLength;
};

struct AnalysisOptions {
    ThresholdFraction threshold{};
    // Joins the lines of each paragraph (blank lines end one) before the splitter runs.
    bool paragraphs = false;
    // Compares pairs whose lengths add up to more than MaxComparedLength too.
    bool compareLong = false;
    // Writes NAME.report.html beside the result files.
    bool htmlReport = false;
    // Which splitters cut the text (the setting "analysis.split" is read by SplitModeSetting).
    SplitMode split = SplitMode::Classic;
};

inline PairRule PairRuleFor(const AnalysisOptions& options) {
    return {options.threshold, options.compareLong ? std::numeric_limits<std::size_t>::max() / 4 : MaxComparedLength};
}

// The options as the settings file gives them ([analysis] threshold, paragraphs, compare_long,
// html_report); a value that cannot be read keeps the default and is named in `problem`, when given.
AnalysisOptions AnalysisOptionsFromSettings(std::string* problem = nullptr);

}  // namespace kelvora
