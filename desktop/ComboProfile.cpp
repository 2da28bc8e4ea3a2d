/*
 * Copies a combo box to and from numbered profile entries. Saving numbers the kept items without
 * gaps, because loading counts up from 0 and takes the first empty entry as the end.
 */
#include "desktop/ComboProfile.h"

#include "util/StringHelpers.h"

namespace kelvora {
namespace {

constexpr std::u16string_view TextEntry = u"EditControl";

std::u16string EntryName(std::size_t index) {
    const std::string digits = std::to_string(index);
    return std::u16string(digits.begin(), digits.end());
}

// The quotes keep blanks at either end through a store that trims values, as IniProfileStore does.
std::u16string Quoted(std::u16string_view value) { return u"\"" + std::u16string(value) + u"\""; }

}  // namespace

void SaveComboToProfile(ProfileStore& profile, std::u16string_view section, const ComboContents& combo) {
    profile.WriteEntry(section, TextEntry, Quoted(combo.text));
    std::size_t saved = 0;
    for (const auto& item : combo.items) {
        if (saved == SavedComboItemLimit) break;
        if (item.empty()) continue;
        // saved counts written items, not list positions: a, empty, b fills entries 0 and 1, and
        // the loop below removes 2 to 19.
        profile.WriteEntry(section, EntryName(saved), Quoted(item));
        ++saved;
    }
    for (std::size_t index = saved; index < SavedComboItemLimit; ++index) profile.RemoveEntry(section, EntryName(index));
}

void LoadComboFromProfile(ProfileStore& profile, std::u16string_view section, ComboContents& combo) {
    combo.text = StripQuotes(profile.ReadEntry(section, TextEntry));
    for (std::size_t index = 0; index < SavedComboItemLimit; ++index) {
        std::u16string item = StripQuotes(profile.ReadEntry(section, EntryName(index)));
        if (item.empty()) break;
        // Items already in combo stay in front of the loaded ones.
        combo.items.push_back(std::move(item));
    }
}

}  // namespace kelvora
