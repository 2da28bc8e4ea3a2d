// How the analysis cuts a text into sentences. Classic runs the rule-table splitters of each
// language and keeps their output exactly; Natural cuts where a reader ends a sentence (question
// and exclamation marks, closing quotes and brackets kept with their sentence, abbreviations,
// numbers and addresses kept whole). The user chooses with the setting "analysis.split" or the
// command line's --split; Classic is the default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvora {

enum class SplitMode { Classic, Natural };

// "classic" or "natural" (exactly, lower case); nullopt for anything else.
std::optional<SplitMode> ParseSplitMode(std::string_view name);

struct SplitModeChoice {
    SplitMode mode = SplitMode::Classic;
    // The unreadable value of the setting, when there was one; mode is then Classic.
    std::optional<std::string> invalidValue;
};

// The setting "analysis.split" ([analysis] split in the settings file): Classic when absent or
// empty. A value other than "classic" or "natural" comes back in invalidValue for the front end
// to report; the text is then split the classic way.
SplitModeChoice SplitModeSetting();

// Shown by the dialog when the setting holds an unknown value; the analysis goes on in classic mode.
inline constexpr char16_t UnknownSplitModeMessage[] =
    u"設定 [analysis] split の値「%s」は classic か natural でなければなりません。classic で解析します。";

}  // namespace kelvora
