// Keeping a combo box's text and list in the application profile, so that a window shows them
// again at its next start. Under the caller's section, the entry "EditControl" holds the text and
// the entries "0" to "19" the list from the top, every value wrapped in double quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "desktop/ComboHistory.h"

namespace kelvora {

inline constexpr std::size_t SavedComboItemLimit = 20;

// The application profile: named values in sections. A missing entry reads as empty; a write or
// removal that fails is ignored.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    virtual std::u16string ReadEntry(std::u16string_view section, std::u16string_view entry) = 0;
    virtual void WriteEntry(std::u16string_view section, std::u16string_view entry, std::u16string_view value) = 0;
    virtual void RemoveEntry(std::u16string_view section, std::u16string_view entry) = 0;
};

// Writes the text and the first 20 non-empty items. Item entries that this save does not write are
// removed, so a shorter list never comes back with the tail of a longer one saved before, and an
// empty item, which would end the loading, is left out rather than hiding the items behind it.
void SaveComboToProfile(ProfileStore& profile, std::u16string_view section, const ComboContents& combo);

// Sets the text from "EditControl" (one pair of enclosing quotes removed; empty when missing) and
// appends the items of "0", "1", ... up to "19", stopping at the first that is empty or missing.
void LoadComboFromProfile(ProfileStore& profile, std::u16string_view section, ComboContents& combo);

}  // namespace kelvora
