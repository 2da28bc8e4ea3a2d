// A combo box with an edit field as plain data, and the history kept in its list: the texts the
// user has used before, each once, the most recent at the top. Window adapters copy a real combo
// box into ComboContents and back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

struct ComboContents {
    std::u16string text;               // the edit field
    std::vector<std::u16string> items;  // the list, top first
};

// Gathers the current text and every item, each distinct text once in the order first met (the
// current text, then the items from the top), makes them the list and newText the text. newText
// joins the list only on the next push, when it was neither the text nor an item already; an
// empty current text is gathered like any other.
void PushComboHistory(ComboContents& combo, std::u16string_view newText);

}  // namespace kelvora
