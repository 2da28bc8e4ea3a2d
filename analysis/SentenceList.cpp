#include "analysis/SentenceList.h"

namespace kelvora {

void AppendLines(std::u16string_view text, SentenceList& list) {
    std::size_t lineStart = 0;
    auto keep = [&](std::size_t end) {
        if (end - lineStart >= MinSentenceLength) list.emplace_back(text.substr(lineStart, end - lineStart));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit != u'\r' && unit != u'\n') continue;
        keep(i);
        if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        lineStart = i + 1;
    }
    // Dropping the last sentence of a file that does not end in a line break would lose it.
    keep(text.size());
}

}  // namespace kelvora
