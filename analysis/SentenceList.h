// The ordered sentences of one file, one entry per kept line of the segmented text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

using SentenceList = std::vector<std::u16string>;

// Lines shorter than this many code units are dropped.
inline constexpr std::size_t MinSentenceLength = 2;

// Cuts text at CR LF, lone CR and lone LF and appends every line of at least two code units,
// unchanged. A final line without a line break is kept too.
void AppendLines(std::u16string_view text, SentenceList& list);

}  // namespace kelvora
