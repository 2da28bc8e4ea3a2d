// Splitters that cut where a careful reader ends a sentence, one for English and one for Japanese
// text. Unlike the classic splitters they end sentences at "?" and "!" as well as at periods, keep
// closing quotes and brackets with the sentence they close, keep abbreviations, initials, decimal
// numbers, e-mail and web addresses whole, treat a list marker at a sentence start as part of its
// item, and (in Japanese) keep 「」『』（） inside the sentence that contains them.
//
// Both insert a line feed at each sentence end. The spaces that separated two sentences on one
// line are replaced by that line feed, so no sentence begins or ends with the gap between them;
// every other character is kept, in order, and existing line breaks stay where they are (a line
// break always ends a sentence).
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

enum class NaturalLanguage { English, Japanese };

// The text with a line feed at every sentence end; the core of both splitters.
std::u16string InsertNaturalSentenceBreaks(std::u16string_view text, NaturalLanguage language);

// Japanese text, in place.
void SplitJapaneseSentencesNaturally(std::u16string& text);

// English text, in place; then writes the result to SegmentationDumpPath() as the classic English
// splitter does (a copy that cannot be written is reported, not thrown).
void SplitEnglishSentencesNaturally(std::u16string& text);

}  // namespace kelvora
