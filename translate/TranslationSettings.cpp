/*
 * Builds the translation settings by laying configured values over defaults, and maps services to
 * their keys and display names. Loading takes each host that is set, then reads the limits as
 * positive numbers, each falling back to the value in a fresh RequestLimits. Times travel as
 * seconds in a double and end as whole milliseconds.
 */
#include "translate/TranslationSettings.h"

#include <charconv>
#include <algorithm>
#include <cmath>

#include "base/Settings.h"
#include "translate/WebEncoding.h"

namespace kelvora {
namespace {

struct ServiceName {
    std::string_view key;
    std::u16string_view displayName;
};

// Indexed by ServiceIndex, so the rows must stand in the order of the enumerators.
constexpr ServiceName ServiceNames[TranslationServiceCount] = {
    {"google", u"Google"},   {"excite", u"Excite"},     {"yahoo", u"Yahoo! JAPAN"},
    {"livedoor", u"livedoor"}, {"apertium", u"Apertium"},
};

// The whole string must be one number: from_chars skips no leading space, and the check of stop
// refuses a tail, so "120s" fails. It does accept "inf" and "nan", which isfinite turns away.
std::optional<double> PositiveNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

// The setting as a positive number, or the fallback (with a problem noted) when it is not one.
double NumberSetting(std::string_view key, double fallback, std::vector<std::string>* problems) {
    const auto setting = ReadSetting(key);
    if (!setting) return fallback;
    if (const auto value = PositiveNumber(*setting)) return *value;
    if (problems) {
        std::string shown = std::to_string(fallback);
        // to_string writes six decimals: "120.000000" shrinks to "120." and then to "120". The
        // point stops the erasing before it reaches the zero of 120 itself.
        shown.erase(shown.find_last_not_of('0') + 1);
        if (shown.back() == '.') shown.pop_back();
        problems->push_back(std::string(key) + ": \"" + *setting + "\" is not a positive number; using " + shown);
    }
    return fallback;
}

std::chrono::milliseconds Seconds(double seconds) {
    // The cap keeps the product at 1e12 or less, well inside long long. Adding 0.5 rounds to the
    // nearest millisecond: 0.0016 gives 2.1, cut to 2.
    return std::chrono::milliseconds(static_cast<long long>(std::min(seconds, 1e9) * 1000.0 + 0.5));
}

}  // namespace

std::string_view ServiceKey(TranslationService service) { return ServiceNames[ServiceIndex(service)].key; }

std::u16string_view ServiceDisplayName(TranslationService service) {
    return ServiceNames[ServiceIndex(service)].displayName;
}

std::optional<TranslationService> ServiceFromKey(std::string_view key) {
    for (const TranslationService service : AllTranslationServices) {
        if (ServiceKey(service) == key) return service;
    }
    return std::nullopt;
}

TranslationSettings LoadTranslationSettings(std::vector<std::string>* problems) {
    TranslationSettings settings;
    for (const TranslationService service : AllTranslationServices) {
        // Present but empty switches a service off, the default host of Apertium included.
        if (auto host = ReadSetting("translation." + std::string(ServiceKey(service)) + "_host")) {
            settings.Host(service) = *host;
        }
    }
    const RequestLimits defaults;
    settings.limits.connectTimeout = Seconds(NumberSetting(
        "translation.connect_timeout_seconds", static_cast<double>(defaults.connectTimeout.count()) / 1000.0, problems));
    settings.limits.timeout = Seconds(NumberSetting(
        "translation.timeout_seconds", static_cast<double>(defaults.timeout.count()) / 1000.0, problems));
    // Capped before the cast, because converting a double too large for the target type is
    // undefined.
    settings.limits.maxAnswerBytes = static_cast<std::size_t>(std::min(
        NumberSetting("translation.max_answer_bytes", static_cast<double>(defaults.maxAnswerBytes), problems), 1e15));
    settings.ansiCodePage = AnsiCodePage();
    return settings;
}

}  // namespace kelvora
