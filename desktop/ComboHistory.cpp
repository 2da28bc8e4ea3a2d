/*
 * Rebuilds the list by moving the old text and then the old items into a new vector, skipping
 * repeats, before newText replaces the text.
 */
#include "desktop/ComboHistory.h"

#include <algorithm>

namespace kelvora {

void PushComboHistory(ComboContents& combo, std::u16string_view newText) {
    std::vector<std::u16string> gathered;
    gathered.reserve(combo.items.size() + 1);
    auto gather = [&gathered](std::u16string& text) {
        if (std::find(gathered.begin(), gathered.end(), text) == gathered.end()) gathered.push_back(std::move(text));
    };
    gather(combo.text);
    // With text b and items a, b the list becomes b, a.
    for (auto& item : combo.items) gather(item);
    combo.items = std::move(gathered);
    combo.text = std::u16string(newText);
}

}  // namespace kelvora
