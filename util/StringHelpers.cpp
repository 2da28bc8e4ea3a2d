#include "util/StringHelpers.h"

#include "base/Regex.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

bool IsLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

}  // namespace

void ReplaceAll(std::u16string& text, std::u16string_view find, std::u16string_view replacement) {
    if (find.empty()) return;
    std::size_t position = text.find(find);
    if (position == std::u16string::npos) return;
    // Built afresh rather than replaced in place: one pass, however many occurrences. Searching
    // the original behind each occurrence is searching behind each inserted replacement.
    std::u16string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    while (position != std::u16string::npos) {
        result.append(text, copied, position - copied);
        result.append(replacement);
        copied = position + find.size();
        position = text.find(find, copied);
    }
    result.append(text, copied);
    text = std::move(result);
}

std::u16string FlattenLineBreaks(std::u16string text) {
    // CR LF first, so that the pair becomes one space rather than two.
    for (std::u16string_view lineBreak : {u"\r\n", u"\r", u"\n", u"\t"}) ReplaceAll(text, lineBreak, u"\u3000");
    return text;
}

bool ContainsLoosely(std::u16string_view needle, std::u16string_view haystack) {
    if (haystack.empty()) return false;
    if (needle.empty()) return true;
    std::size_t start = 0;
    while (start < haystack.size()) {
        std::size_t k = 0;
        for (;;) {
            if (k == needle.size()) return true;
            if (start + k >= haystack.size()) return false;
            if (!IsLineBreak(needle[k]) && needle[k] != haystack[start + k]) break;
            ++k;
        }
        start += k + 1;
    }
    return false;
}

std::u16string StripQuotes(std::u16string value) {
    if (!value.empty() && value.front() == u'"' && value.back() == u'"') {
        value.pop_back();
        if (!value.empty()) value.erase(0, 1);
    }
    return value;
}

std::u16string FormatThousands(std::int32_t number) {
    // The magnitude as unsigned, so that the most negative value has one.
    const std::uint32_t magnitude = number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
    std::string digits = number < 0 ? "-" : "";
    digits += std::to_string(magnitude);
    static const Regex grouping = CompileRegex(u"(\\d)(?=(\\d{3})+(?!\\d))");
    return RegexReplaceAll(Utf8ToUtf16(digits), grouping, u"\\1,");
}

void SplitNonEmptyLines(std::u16string_view text, std::vector<std::u16string>& lines) {
    lines.clear();
    // Every maximal run without CR or LF is one line: the same lines as searching "^[^\r\n]+$",
    // whose greedy class runs to the next CR or LF whatever other separators it passes.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && !IsLineBreak(text[end])) ++end;
        if (end > start) lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string WideToUtf8(std::u16string_view text) { return Utf16ToUtf8(text); }

}  // namespace kelvora
