/*
 * Turns the text of the split setting into a mode; an absent or empty value leaves Classic
 * standing, and an unknown one travels back beside Classic so that the caller can report it.
 */
#include "segment/SplitMode.h"

#include "base/Settings.h"

namespace kelvora {

std::optional<SplitMode> ParseSplitMode(std::string_view name) {
    if (name == "classic") return SplitMode::Classic;
    if (name == "natural") return SplitMode::Natural;
    return std::nullopt;
}

SplitModeChoice SplitModeSetting() {
    SplitModeChoice choice;
    const auto value = ReadSetting("analysis.split");
    if (!value || value->empty()) return choice;
    if (const auto mode = ParseSplitMode(*value)) {
        choice.mode = *mode;
    } else {
        choice.invalidValue = *value;
    }
    return choice;
}

}  // namespace kelvora
