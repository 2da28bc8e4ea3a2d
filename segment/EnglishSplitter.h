// Rewrites English text so that every sentence ending in a period ends a line: a line feed after
// each sentence-ending period (not after abbreviations, nor between two digits, two capitals or two
// lower-case letters), numbered lines set apart, page-number lines removed, CR LF turned into LF,
// runs of empty lines squeezed. Writes the result to SegmentationDumpPath() as a diagnostic copy.
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

// Shown (through the installed UserInterface, once per path and reason) when the diagnostic copy
// cannot be written; the splitting itself is not affected.
inline constexpr char16_t DumpWriteFailedMessage[] = u"診断ファイル %s に書き込めませんでした。解析は続けます。";

// Makes the Japanese locale the process-wide default first (SelectJapaneseLocale) and leaves it so.
// A diagnostic copy that cannot be written is reported, not thrown: the text is complete either way.
void SplitEnglishSentences(std::u16string& text);

// True when every code unit is of the class (ICU properties: decimal digit, upper case, lower case);
// true for the empty string.
bool IsAllDigits(std::u16string_view text);
bool IsAllUpper(std::u16string_view text);
bool IsAllLower(std::u16string_view text);

}  // namespace kelvora
