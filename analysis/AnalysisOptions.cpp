/*
 * Turns setting texts into the options of one analysis run, and a threshold back into text. The
 * two parsers return nullopt for text they cannot read, and AnalysisOptionsFromSettings overwrites
 * a default only after a successful parse, so one bad value never affects the other fields.
 * Thresholds stay integer fractions from parsing to formatting, with no floating-point step.
 */
#include "analysis/AnalysisOptions.h"

#include <numeric>

#include "base/Settings.h"

namespace kelvora {
namespace {

constexpr std::size_t MaxThresholdDecimals = 6;

// The result is a view into the caller's characters and must not outlive them.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Matching is exact and lower-case: "Yes" or an empty text gives nullopt, not false.
std::optional<bool> ParseSwitch(std::string_view text) {
    text = Trimmed(text);
    if (text == "true" || text == "1" || text == "yes" || text == "on") return true;
    if (text == "false" || text == "0" || text == "no" || text == "off") return false;
    return std::nullopt;
}

}  // namespace

std::optional<ThresholdFraction> ParseThreshold(std::string_view text) {
    text = Trimmed(text);
    std::uint64_t whole = 0;
    std::size_t i = 0;
    std::size_t wholeDigits = 0;
    // Leading zeros count as digits: "01" reads as 1, "001" is refused.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++wholeDigits) {
        if (wholeDigits >= 2) return std::nullopt;  // nothing above 1 is valid; keeps the arithmetic small
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    std::uint64_t fraction = 0;
    std::uint64_t scale = 1;
    std::size_t decimals = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
            // Caps scale at 1000000, so both reduced parts fit 32 bits; a seventh decimal is
            // refused even if it is 0.
            if (decimals >= MaxThresholdDecimals) return std::nullopt;
            fraction = fraction * 10 + static_cast<std::uint64_t>(text[i] - '0');
            scale *= 10;
        }
    }
    // Refuses leftover characters and texts without a digit, such as "."; "1." and ".5" pass.
    if (i != text.size() || wholeDigits + decimals == 0) return std::nullopt;
    // "0.955" gives 955 / 1000, and the divisor 5 reduces it to 191 / 200.
    const std::uint64_t numerator = whole * scale + fraction;
    if (numerator == 0 || numerator > scale) return std::nullopt;
    const std::uint64_t divisor = std::gcd(numerator, scale);
    return ThresholdFraction{static_cast<std::uint32_t>(numerator / divisor), static_cast<std::uint32_t>(scale / divisor)};
}

std::string FormatThreshold(const ThresholdFraction& threshold) {
    // Also catches a zero denominator before the division below.
    if (threshold.numerator >= threshold.denominator) return "1";
    // Scaled to six decimals; a fraction that is not a short decimal is rounded there.
    const std::uint64_t millionths =
        (std::uint64_t{threshold.numerator} * 1000000 + threshold.denominator / 2) / threshold.denominator;
    // The added 1000000 keeps leading zeros: 1/20 is 50000 millionths, "1050000" loses its first
    // digit, and "050000" is trimmed to "05".
    std::string digits = std::to_string(1000000 + millionths).substr(1);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return "0." + digits;
}

AnalysisOptions AnalysisOptionsFromSettings(std::string* problem) {
    AnalysisOptions options;
    auto complain = [problem](const std::string& key, const std::string& value) {
        if (problem == nullptr) return;
        // Appends to whatever the caller's string already holds, one problem per line.
        if (!problem->empty()) *problem += '\n';
        *problem += "[analysis] " + key + " = " + value + ": not a valid value; the default is used";
    };
    if (auto value = ReadSetting("analysis.threshold")) {
        if (auto threshold = ParseThreshold(*value)) {
            options.threshold = *threshold;
        } else {
            complain("threshold", *value);
        }
    }
    // Member pointers let one loop read and report every switch; a new one needs only a row here.
    const std::pair<const char*, bool AnalysisOptions::*> switches[] = {
        {"paragraphs", &AnalysisOptions::paragraphs},
        {"compare_long", &AnalysisOptions::compareLong},
        {"html_report", &AnalysisOptions::htmlReport},
    };
    for (const auto& [key, member] : switches) {
        const auto value = ReadSetting(std::string("analysis.") + key);
        if (!value) continue;
        if (auto on = ParseSwitch(*value)) {
            options.*member = *on;
        } else {
            complain(key, *value);
        }
    }
    return options;
}

}  // namespace kelvora
