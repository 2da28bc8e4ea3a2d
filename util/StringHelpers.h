// Small operations over UTF-16 strings shared by the utility library and the translation client:
// replace-all, flattening line breaks into ideographic spaces, a loose substring test in which a
// line break of the needle stands for any character, quote stripping, digit grouping, splitting
// into non-empty lines, and conversion to UTF-8. Positions and lengths count UTF-16 code units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// Replaces every occurrence of find, left to right; the search resumes behind each inserted
// replacement, so a replacement that contains find is never expanded again. An empty find
// changes nothing.
void ReplaceAll(std::u16string& text, std::u16string_view find, std::u16string_view replacement);

// CR LF, then CR, then LF, then TAB each become one ideographic space (U+3000).
std::u16string FlattenLineBreaks(std::u16string text);

// Whether needle occurs in haystack, where a CR or LF of the needle accepts any one character.
// After a rejected character the next attempt starts just behind it, not one unit after the
// previous start: a needle whose prefix repeats can be missed ("aab" is not found in "aaab").
bool ContainsLoosely(std::u16string_view needle, std::u16string_view haystack);

// The value without its enclosing double quotes when it both begins and ends with one;
// a lone double quote becomes the empty string. Anything else comes back unchanged.
std::u16string StripQuotes(std::u16string value);

// The number in decimal with a comma between groups of three digits: -1234567 gives "-1,234,567".
std::u16string FormatThousands(std::int32_t number);

// Clears lines, then appends every non-empty line of text without its line end. CR LF, CR and
// LF all end a line; a last line without a line end is included.
void SplitNonEmptyLines(std::u16string_view text, std::vector<std::u16string>& lines);

// The text as UTF-8, without a terminating NUL. A lone surrogate becomes U+FFFD (EF BF BD).
std::string WideToUtf8(std::u16string_view text);

}  // namespace kelvora
