#include "analysis/ParagraphJoin.h"

#include "base/LargeBuffers.h"

namespace kelvora {
namespace {

bool IsSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\f' || unit == u'\v' || unit == u'\u3000' || unit == u'\u00A0';
}

// Characters that Japanese writes without spaces between them: kana, CJK ideographs, the CJK
// symbols and punctuation block, full-width forms and half-width katakana. A surrogate half
// counts too (the ideographs of the supplementary planes are written as pairs).
bool IsJapaneseCharacter(char16_t unit) {
    return (unit >= u'\u3000' && unit <= u'\u30FF') ||  // CJK punctuation, hiragana, katakana
           (unit >= u'\u3400' && unit <= u'\u4DBF') ||  // CJK extension A
           (unit >= u'\u4E00' && unit <= u'\u9FFF') ||  // CJK unified ideographs
           (unit >= u'\uF900' && unit <= u'\uFAFF') ||  // compatibility ideographs
           (unit >= u'\uFF00' && unit <= u'\uFFEF') ||  // full-width and half-width forms
           (unit >= 0xD800 && unit <= 0xDFFF);
}

}  // namespace

std::u16string JoinParagraphLines(std::u16string_view text, ParagraphLanguage language) {
    std::u16string out;
    ReserveLarge(out, text.size() + 1);
    bool inParagraph = false;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != u'\r' && text[lineEnd] != u'\n') ++lineEnd;
        std::size_t first = lineStart;
        std::size_t last = lineEnd;
        while (first < last && IsSpace(text[first])) ++first;
        while (last > first && IsSpace(text[last - 1])) --last;
        if (first == last) {
            if (inParagraph) out += u'\n';
            inParagraph = false;
        } else {
            if (inParagraph) {
                const bool bothJapanese = language == ParagraphLanguage::Japanese && IsJapaneseCharacter(out.back()) &&
                                          IsJapaneseCharacter(text[first]);
                if (!bothJapanese) out += u' ';
            }
            out.append(text.substr(first, last - first));
            inParagraph = true;
        }
        if (lineEnd >= text.size()) break;
        lineStart = lineEnd + (text[lineEnd] == u'\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == u'\n' ? 2 : 1);
    }
    if (inParagraph) out += u'\n';
    return out;
}

}  // namespace kelvora
