// The English abbreviations after which a period does not end a sentence.
//
// The English splitter looks up the candidate word of a sentence-end candidate here (the run of
// ASCII letters and periods that ends at the period). The table is a fixed list in a fixed order;
// some entries appear twice, which changes no lookup. Case variants are separate entries.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kelvora {

inline constexpr std::size_t EnglishAbbreviationCount = 295;

// No entry is longer than this, so a longer word needs no lookup.
inline constexpr std::size_t LongestEnglishAbbreviation = 10;

// Every entry is ASCII, 2 to LongestEnglishAbbreviation units long, and ends with ".".
extern const std::array<std::u16string_view, EnglishAbbreviationCount> EnglishAbbreviationTable;

// True when the word equals an entry exactly: same length, same code units, no case folding.
bool IsEnglishAbbreviation(std::u16string_view word);

}  // namespace kelvora
