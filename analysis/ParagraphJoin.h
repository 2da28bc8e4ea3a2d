// Paragraph mode: hard-wrapped text (licences, mail, plain-text documentation) carries line breaks
// inside its sentences, which would cut them into fragments. Joining the lines of each paragraph
// before the splitter runs gives the splitter whole paragraphs to cut.
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

enum class ParagraphLanguage { Japanese, English };

// One line per paragraph, each ended by a line feed. A paragraph is a run of lines that hold more
// than white space; lines of nothing but white space only separate paragraphs and are dropped.
// Joined lines lose the white space at the join; in English one space stands between them, in
// Japanese nothing stands between two Japanese characters and one space between anything else
// (Latin words inside Japanese text keep their space).
std::u16string JoinParagraphLines(std::u16string_view text, ParagraphLanguage language);

}  // namespace kelvora
