#include "segment/JapaneseSplitter.h"

#include <array>

#include "base/Regex.h"

namespace kelvora {
namespace {

struct SplitRule {
    Regex pattern;
    std::u16string format;
    // Every match of the pattern ends with one of these characters.
    std::u16string_view matchEnds;
};

// Applied in this order, each to the result of the one before. "^" sees only the line feeds that
// earlier rules inserted, so a bracket or indentation after a sentence end counts as a line start.
// Rule 2 relies on "." matching CR and LF: a bracketed stretch may run over line ends up to the first
// closing bracket of any of the four kinds.
const std::array<SplitRule, 4>& SplitRules() {
    static const std::array<SplitRule, 4> rules = {{
        // A line feed after every run of sentence marks: 。！？
        {CompileRegex(u"([。！？]+)"), u"\\1\n", u"。！？"},
        // A bracketed aside opening a line stands on a line of its own.
        {CompileRegex(u"^([\\(（＜〔].+?[\\)）＞〕])"), u"\n\\1\n", u")）＞〕"},
        // So does a run of indentation (ideographic or ASCII spaces, not tabs) at a line start.
        {CompileRegex(u"^([　 ]+)"), u"\\1\n", u"　 "},
        // And every corner bracket.
        {CompileRegex(u"([「」])"), u"\n\\1\n", u"「」"},
    }};
    return rules;
}

// No match reaches past the last character that a match can end with, so the search stops there and
// the rest is copied as it is. This keeps failed attempts cheap: an opening bracket at a line start
// with no closing bracket after it makes the engine scan to the end of the subject, and thousands of
// such lines would make the work quadratic until the engine gives up with an error.
std::u16string ApplyRule(std::u16string_view text, const SplitRule& rule) {
    const std::size_t last = text.find_last_of(rule.matchEnds);
    if (last == std::u16string_view::npos) return std::u16string(text);
    std::u16string result = RegexReplaceAll(text.substr(0, last + 1), rule.pattern, rule.format);
    result.append(text.substr(last + 1));
    return result;
}

}  // namespace

void SplitJapaneseSentences(std::u16string& text) {
    // Each rule's result replaces the text before the next runs, so an engine error leaves the
    // result of the last completed rule.
    for (const SplitRule& rule : SplitRules()) text = ApplyRule(text, rule);
}

}  // namespace kelvora
