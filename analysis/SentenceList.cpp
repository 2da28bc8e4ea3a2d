#include "analysis/SentenceList.h"

#include <algorithm>

#include "base/LargeBuffers.h"

namespace kelvora {

void AppendLines(std::u16string_view text, SentenceList& list) {
    // Room for every line at once (line breaks counted, a CR LF as two): a list of a million
    // sentences grown by doubling moves its entries into fresh memory some twenty times. The
    // room still grows at least twofold, so that a list built from many files is not moved once
    // per file.
    std::size_t lines = 1;
    for (const char16_t unit : text) lines += unit == u'\r' || unit == u'\n' ? 1 : 0;
    if (list.capacity() < list.size() + lines) ReserveLarge(list, std::max(list.size() + lines, 2 * list.capacity()));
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
