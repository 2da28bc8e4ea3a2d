// The steps of the English splitter, one operation each, in the order SplitEnglishSentences runs them.
// Internal to segment/: exposed so that each step can be checked on its own.
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

// A line that follows a line feed and begins with digits, periods or spaces ("1. Introduction",
// "2.3 Method") gets an empty line after it. The match takes the line's closing line feed, so of
// consecutive numbered lines only every other one is set apart, and a numbered first line is not.
std::u16string SetNumberedLinesApart(std::u16string_view text);

// The period pass over every candidate "(.)([.．。]+ *)(.)": a line feed after the period run and
// the spaces that follow it, unless the characters around the run are both decimal digits, both upper
// case or both lower case, or the candidate word is an abbreviation. The candidate word is the run of
// ASCII letters and "." that ends at the first period of the run (empty when that period is ． or 。),
// and it may reach back over earlier candidates: in "U.S. data" it is "U.S.". The after character of
// one candidate is where the next search starts, so it can be the before character of the next one.
std::u16string BreakAfterSentencePeriods(std::u16string_view text);

// Removes a page-number line such as "- 12 -" (hyphen-minus or U+2015, optional spaces) together
// with the one line-end character before it and exactly two after it.
std::u16string RemovePageNumberLines(std::u16string_view text);

// CR LF becomes LF; a lone CR stays.
std::u16string ConvertCrLfToLf(std::u16string_view text);

// Runs of three or more line feeds become two.
std::u16string SqueezeEmptyLines(std::u16string_view text);

// Writes the segmented text to SegmentationDumpPath() in UTF-16LE with byte order mark; a failure
// is shown once per path and reason and never thrown. Shared with the natural English splitter.
void WriteDiagnosticCopy(std::u16string_view text);

}  // namespace kelvora
