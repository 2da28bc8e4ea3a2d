// Sentence boundaries as ICU's sentence break iterator finds them, with the abbreviation
// suppressions ICU ships for the locale. The natural splitters do not use it: the benchmark runs
// it beside them to show which cases each one gets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// Offsets (code units) where a sentence starts, after 0: each boundary follows the spaces after
// a sentence end. Empty when ICU cannot make the iterator.
std::vector<std::size_t> IcuSentenceBoundaries(std::u16string_view text, const char* locale);

// The text with a line feed at every boundary that no line break already marks; the spaces before
// the boundary are replaced by the line feed, as the natural splitters do.
std::u16string IcuInsertSentenceBreaks(std::u16string_view text, const char* locale);

}  // namespace kelvora
