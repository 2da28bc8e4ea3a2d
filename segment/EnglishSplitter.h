// Rewrites English text so that every sentence ending in a period ends a line: a line feed after
// each sentence-ending period (not after abbreviations, nor between two digits, two capitals or two
// lower-case letters), numbered lines set apart, page-number lines removed, CR LF turned into LF,
// runs of empty lines squeezed. Writes the result to SegmentationDumpPath() as a diagnostic copy.
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

// Makes the Japanese locale the process-wide default first (SelectJapaneseLocale) and leaves it so.
// Throws FileError when the diagnostic copy cannot be written; the text is complete by then.
void SplitEnglishSentences(std::u16string& text);

// True when every code unit is of the class (ICU properties: decimal digit, upper case, lower case);
// true for the empty string.
bool IsAllDigits(std::u16string_view text);
bool IsAllUpper(std::u16string_view text);
bool IsAllLower(std::u16string_view text);

}  // namespace kelvora
