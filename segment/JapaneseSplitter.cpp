#include "segment/JapaneseSplitter.h"

#include <array>

#include "util/Regex.h"

namespace kelvora {
namespace {

struct SplitRule {
    Regex pattern;
    std::u16string format;
};

// Applied in this order, each to the result of the one before. "^" sees only the line feeds that
// earlier rules inserted, so a bracket or indentation after a sentence end counts as a line start.
// Rule 2 relies on "." matching CR and LF: a bracketed stretch may run over line ends up to the first
// closing bracket of any of the four kinds.
const std::array<SplitRule, 4>& SplitRules() {
    static const std::array<SplitRule, 4> rules = {{
        // A line feed after every run of sentence marks: 。！？
        {CompileRegex(u"([。！？]+)"), u"\\1\n"},
        // A bracketed aside opening a line stands on a line of its own.
        {CompileRegex(u"^([\\(（＜〔].+?[\\)）＞〕])"), u"\n\\1\n"},
        // So does a run of indentation (ideographic or ASCII spaces, not tabs) at a line start.
        {CompileRegex(u"^([　 ]+)"), u"\\1\n"},
        // And every corner bracket.
        {CompileRegex(u"([「」])"), u"\n\\1\n"},
    }};
    return rules;
}

}  // namespace

void SplitJapaneseSentences(std::u16string& text) {
    // Each rule's result replaces the text before the next runs, so an engine error leaves the
    // result of the last completed rule.
    for (const SplitRule& rule : SplitRules()) text = RegexReplaceAll(text, rule.pattern, rule.format);
}

}  // namespace kelvora
