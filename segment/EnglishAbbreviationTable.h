// The English abbreviations after which a period does not end a sentence.
#pragma once

#include <string_view>

namespace kelvora {

// True when the word equals an entry exactly: same length, same code units, no case folding.
bool IsEnglishAbbreviation(std::u16string_view word);

}  // namespace kelvora
