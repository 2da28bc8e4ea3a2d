// Placeholder until the splitters land: no segmentation at all.
#include "segment/EnglishAbbreviationTable.h"
#include "segment/EnglishSplitter.h"
#include "segment/JapaneseSplitter.h"

namespace kelvora {
void SplitJapaneseSentences(std::u16string&) {}
void SplitEnglishSentences(std::u16string&) {}
bool IsAllDigits(std::u16string_view) { return false; }
bool IsAllUpper(std::u16string_view) { return false; }
bool IsAllLower(std::u16string_view) { return false; }
bool IsEnglishAbbreviation(std::u16string_view) { return false; }
}  // namespace kelvora
