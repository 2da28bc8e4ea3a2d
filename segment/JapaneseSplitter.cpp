#include "segment/JapaneseSplitter.h"

#include <string_view>

#include "base/LargeBuffers.h"

namespace kelvora {
namespace {

// The four rules below read like regex replacements, and they were once run as such: "^" is a line
// start, "." any unit including CR and LF. Written out by hand they give the same text in one linear
// pass each; the regex engine spent several seconds on a large file trying every position.
//
// A line starts at the text's start and after CR, LF, FF, NEL, LINE SEPARATOR or PARAGRAPH
// SEPARATOR. (Between CR and LF there is no line start, but no rule's match begins with LF.)
bool IsLineEnd(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == u'\f' || unit == u'\u0085' || unit == u'\u2028' ||
           unit == u'\u2029';
}

bool AtLineStart(std::u16string_view text, std::size_t at) { return at == 0 || IsLineEnd(text[at - 1]); }

bool IsSentenceMark(char16_t unit) { return unit == u'。' || unit == u'！' || unit == u'？'; }
bool IsOpeningBracket(char16_t unit) { return unit == u'(' || unit == u'（' || unit == u'＜' || unit == u'〔'; }
bool IsClosingBracket(char16_t unit) { return unit == u')' || unit == u'）' || unit == u'＞' || unit == u'〕'; }
bool IsIndentation(char16_t unit) { return unit == u'　' || unit == u' '; }
bool IsCornerBracket(char16_t unit) { return unit == u'「' || unit == u'」'; }

// Empties out for a rule's result: room for the text and some inserted line feeds, where out
// usually has it already (it held an earlier pass's text), so that no pass waits for fresh memory.
// A buffer too small for that takes a quarter more than the text, so that the next rules' few
// line feeds fit as well: room reserved and never written costs no memory, whereas a buffer
// replaced by a larger one has all its pages faulted in again.
void Prepare(std::u16string& out, std::size_t size) {
    out.clear();
    if (out.capacity() < size + size / 16 + 16) ReserveLarge(out, size + size / 4 + 64);
}

// Each rule writes the text with its line feeds to out, copying the stretches between its matches
// whole.

// A line feed after every run of units that inRun accepts, where the run's first unit may begin
// one (begins(text, index)).
template <typename InRun, typename Begins>
void BreakAfterRuns(std::u16string_view text, std::u16string& out, InRun inRun, Begins begins) {
    Prepare(out, text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!inRun(text[i]) || !begins(text, i)) {
            ++i;
            continue;
        }
        while (i < text.size() && inRun(text[i])) ++i;
        out.append(text.substr(copied, i - copied));
        out.push_back(u'\n');
        copied = i;
    }
    out.append(text.substr(copied));
}

// ([。！？]+) -> \1\n: a line feed after every run of sentence marks.
void BreakAfterSentenceMarks(std::u16string_view text, std::u16string& out) {
    BreakAfterRuns(text, out, IsSentenceMark, [](std::u16string_view, std::size_t) { return true; });
}

// ^([\(（＜〔].+?[\)）＞〕]) -> \n\1\n: an opening bracket at a line start, at least one unit of any
// kind, then the first closing bracket of any of the four kinds. The stretch may run over line ends;
// line starts inside it are not searched again.
void SetAsidesApart(std::u16string_view text, std::u16string& out) {
    Prepare(out, text.size());
    // The first closing bracket at or after some index. The indexes asked for only grow, so one
    // cursor serves the whole text and a bracket that never closes costs no rescan.
    std::size_t closing = 0;
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsOpeningBracket(text[i]) || !AtLineStart(text, i)) {
            ++i;
            continue;
        }
        const std::size_t from = i + 2;
        if (closing < from) closing = from;
        while (closing < text.size() && !IsClosingBracket(text[closing])) ++closing;
        if (closing >= text.size()) break;  // no later bracket can close either
        out.append(text.substr(copied, i - copied));
        out.push_back(u'\n');
        out.append(text.substr(i, closing + 1 - i));
        out.push_back(u'\n');
        i = copied = closing + 1;
    }
    out.append(text.substr(copied));
}

// ^([　 ]+) -> \1\n: a line feed after a run of ideographic or ASCII spaces at a line start.
void BreakAfterIndentation(std::u16string_view text, std::u16string& out) { BreakAfterRuns(text, out, IsIndentation, AtLineStart); }

// ([「」]) -> \n\1\n: every corner bracket on a line of its own.
void SetCornerBracketsApart(std::u16string_view text, std::u16string& out) {
    Prepare(out, text.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsCornerBracket(text[i])) continue;
        out.append(text.substr(copied, i - copied));
        out.push_back(u'\n');
        out.push_back(text[i]);
        out.push_back(u'\n');
        copied = i + 1;
    }
    out.append(text.substr(copied));
}

// Runs one rule unless the text holds none of the units its matches start with. The result goes
// to spare, which then holds the text before the rule: the next rule writes over it.
template <typename Rule, typename Starts>
void Apply(std::u16string& text, std::u16string& spare, Rule rule, Starts startsMatch) {
    for (const char16_t unit : text) {
        if (startsMatch(unit)) {
            rule(text, spare);
            text.swap(spare);
            return;
        }
    }
}

}  // namespace

void SplitJapaneseSentences(std::u16string& text) {
    // In this order, each on the result of the one before: "^" sees only the line feeds that earlier
    // rules inserted, so a bracket or indentation after a sentence end counts as a line start.
    std::u16string spare;
    Apply(text, spare, BreakAfterSentenceMarks, IsSentenceMark);
    Apply(text, spare, SetAsidesApart, IsOpeningBracket);
    Apply(text, spare, BreakAfterIndentation, IsIndentation);
    Apply(text, spare, SetCornerBracketsApart, IsCornerBracket);
}

}  // namespace kelvora
