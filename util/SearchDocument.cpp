#include "util/SearchDocument.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "base/JapaneseLocale.h"
#include "base/UserInterface.h"
#include "base/Utf.h"
#include "textfile/CodePages.h"
#include "textfile/FileError.h"
#include "util/PathHelpers.h"
#include "util/StringHelpers.h"
#include "util/XmlNodeTexts.h"

namespace kelvora {
namespace {

bool IsLineBreakUnit(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

// Calls visit(start, end) for every line break of text, in order, while the cancel flag is clear.
// A break is what "[\r\n]{1,2}" matches, searched from left to right: one CR or LF, and the CR or
// LF right behind it with it. Scanned by hand: the regular expression costs most of a search.
template <typename Visit>
void ForEachLineBreak(const CancelFlag& cancelFlag, std::u16string_view text, Visit visit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsLineBreakUnit(text[i])) continue;
        if (cancelFlag.load(std::memory_order_relaxed) != 0) return;
        const std::size_t end = i + 1 < text.size() && IsLineBreakUnit(text[i + 1]) ? i + 2 : i + 1;
        visit(i, end);
        i = end - 1;
    }
}

// Simple case folding keeps every character's length, so positions in the folded text are
// positions in the original. A lone surrogate stays as it is.
std::u16string FoldCase(std::u16string_view text) {
    std::u16string folded(text);
    for (std::size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        if (unit < 0x80) {  // ASCII, most of most texts: folding is lower-casing
            if (unit >= u'A' && unit <= u'Z') folded[i] = static_cast<char16_t>(unit + 0x20);
            ++i;
            continue;
        }
        UChar32 c;
        std::size_t next = i;
        U16_NEXT(text.data(), next, text.size(), c);
        const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (f != c && U16_LENGTH(f) == static_cast<int>(next - i)) {
            if (U16_LENGTH(f) == 1) {
                folded[i] = static_cast<char16_t>(f);
            } else {
                folded[i] = U16_LEAD(f);
                folded[i + 1] = U16_TRAIL(f);
            }
        }
        i = next;
    }
    return folded;
}

// One past the character that starts at position: an empty match is stepped over whole.
std::size_t StepOver(std::u16string_view text, std::size_t position) {
    if (position + 1 < text.size() && U16_IS_LEAD(text[position]) && U16_IS_TRAIL(text[position + 1])) {
        return position + 2;
    }
    return position + 1;
}

// Calls found(position, length) for every match of regex in text; each search starts where the
// previous match ended and counts that place as the beginning of the text.
template <typename Found>
void ForEachRegexMatch(const CancelFlag& cancelFlag, std::u16string_view text, const Regex& regex, Found found) {
    const RegexSubject subject = ToRegexSubject(text);
    std::size_t start = 0;
    boost::wsmatch match;
    while (start <= subject.size() && cancelFlag.load() == 0) {
        const auto first = subject.begin() + static_cast<std::ptrdiff_t>(start);
        if (!boost::regex_search(first, subject.end(), match, regex)) break;
        const std::size_t position = start + static_cast<std::size_t>(match.position());
        const auto length = static_cast<std::size_t>(match.length());
        found(position, length);
        start = length > 0 ? position + length : StepOver(text, position);
    }
}

// The first unit equal to unit at or after from, four units at a time; npos when there is none.
std::size_t FindUnit(std::u16string_view text, char16_t unit, std::size_t from) {
    std::size_t i = from;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t LowBits = 0x7FFF7FFF7FFF7FFFull;
        const std::uint64_t pattern = 0x0001000100010001ull * unit;
        for (; i + 4 <= text.size(); i += 4) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            const std::uint64_t difference = word ^ pattern;
            // The high bit of each 16-bit lane is set exactly where the lane is zero.
            const std::uint64_t equal = ~(((difference & LowBits) + LowBits) | difference | LowBits);
            if (equal != 0) return i + static_cast<std::size_t>(std::countr_zero(equal)) / 16;
        }
    }
    for (; i < text.size(); ++i) {
        if (text[i] == unit) return i;
    }
    return std::u16string_view::npos;
}

// Needles shorter than this are found by their last unit rather than by skipping.
constexpr std::size_t ShortNeedle = 4;

// Finds a fixed needle with the Boyer-Moore-Horspool skip, its table keyed by the low byte of each
// unit (units sharing a low byte share the smallest shift, which keeps every skip safe). Several
// times faster than a first-unit scan on prose, where the first letter of a word is common.
class TextFinder {
public:
    explicit TextFinder(std::u16string_view needle) : needle_(needle) {
        shifts_.fill(needle.size());
        for (std::size_t i = 0; i + 1 < needle.size(); ++i) shifts_[needle[i] & 0xFF] = needle.size() - 1 - i;
    }

    // The first occurrence at or after from; npos when there is none (or the needle is empty).
    std::size_t Find(std::u16string_view haystack, std::size_t from) const {
        const std::size_t length = needle_.size();
        if (length == 0 || haystack.size() < length) return std::u16string_view::npos;
        const char16_t last = needle_[length - 1];
        // Short needles (a word of two kanji) skip little: look for their last unit four at a time.
        if (length < ShortNeedle) {
            for (std::size_t end = from + length - 1;; ++end) {
                end = FindUnit(haystack, last, end);
                if (end == std::u16string_view::npos) return end;
                const std::size_t at = end + 1 - length;
                if (haystack.compare(at, length - 1, needle_.substr(0, length - 1)) == 0) return at;
            }
        }
        for (std::size_t at = from; at + length <= haystack.size();) {
            const char16_t unit = haystack[at + length - 1];
            if (unit == last && haystack.compare(at, length - 1, needle_.substr(0, length - 1)) == 0) return at;
            at += shifts_[unit & 0xFF];
        }
        return std::u16string_view::npos;
    }

private:
    std::u16string_view needle_;
    std::array<std::size_t, 256> shifts_{};
};

bool HoldsNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

}  // namespace

std::size_t FindIgnoringCase(std::u16string_view haystack, std::u16string_view needle, std::size_t from) {
    if (needle.empty()) return std::u16string_view::npos;
    const std::u16string foldedHaystack = FoldCase(haystack);
    const std::u16string foldedNeedle = FoldCase(needle);
    return TextFinder(foldedNeedle).Find(foldedHaystack, from);
}

bool SearchDocument::SetPattern(bool caseSensitive, std::u16string_view pattern, std::u16string_view nodeQuery) {
    SelectJapaneseLocale();
    pattern_ = pattern;
    nodeQuery_ = nodeQuery;
    try {
        compiledPattern_ = CompileRegex(pattern, !caseSensitive);
        return true;
    } catch (const boost::regex_error&) {
        if (!pattern.empty()) CurrentUserInterface().ShowMessage(InvalidRegexMessage);
        return false;
    }
}

void SearchDocument::SetTextPattern(std::u16string_view pattern, std::u16string_view nodeQuery) {
    SelectJapaneseLocale();
    pattern_ = pattern;
    nodeQuery_ = nodeQuery;
    compiledPattern_ = CompileRegex(u"(?!)");
}

void SearchDocument::Load(const CancelFlag& cancelFlag, const std::filesystem::path& path) {
    const std::u16string shownPath = PathToUtf16(path);
    directory_ = DirectoryOf(shownPath);
    fileName_ = FileNameOf(shownPath);
    textMode_ = true;
    notWellFormedXml_ = false;
    loadFailure_.clear();
    if (LowerExtension(shownPath) == u".xml" && !nodeQuery_.empty()) {
        textMode_ = CollectXmlNodeTexts(path, nodeQuery_, text);
        notWellFormedXml_ = textMode_;
    }
    // Node texts keep the code page and mark of the last text read: the XML file is rewritten
    // through the XML service, in its own declared encoding.
    if (textMode_) codePage = ReadTextFile(cancelFlag, path, text, hasBom, loadFailure_);
}

void SearchDocument::LoadForSearch(const CancelFlag& cancelFlag, const std::filesystem::path& path) {
    Load(cancelFlag, path);
    lines_.clear();
    // Built from node texts too, so that hit line numbers always describe the searched text.
    lineEnds_.clear();
    lineEndsBuilt_ = false;
}

const std::vector<std::uint32_t>& SearchDocument::LineEnds() const {
    if (!lineEndsBuilt_) {
        const CancelFlag neverCancelled{0};
        BuildLineIndex(neverCancelled, text, lineEnds_);
        lineEndsBuilt_ = true;
    }
    return lineEnds_;
}

void SearchDocument::LoadLines(const CancelFlag& cancelFlag, const std::filesystem::path& path) {
    Load(cancelFlag, path);
    lines_.clear();
    std::size_t lineStart = 0;
    ForEachLineBreak(cancelFlag, text, [&](std::size_t start, std::size_t end) {
        lines_.emplace_back(std::u16string_view(text).substr(lineStart, start - lineStart));
        lineStart = end;
    });
}

std::u16string SearchDocument::LineAt(std::size_t index) const {
    const auto& ends = LineEnds();
    if (index >= ends.size()) return {};
    const std::size_t start = index == 0 ? 0 : ends[index - 1];
    return text.substr(start, ends[index] - start);
}

void SearchDocument::Search(const CancelFlag& cancelFlag, const std::filesystem::path& path, bool regexMode,
                            bool caseSensitive, std::vector<SearchHit>& hits, std::int32_t contextLength) {
    LoadForSearch(cancelFlag, path);
    const std::u16string_view whole(text);
    if (regexMode) {
        try {
            ForEachRegexMatch(cancelFlag, whole, compiledPattern_, [&](std::size_t position, std::size_t length) {
                AddHit(hits, whole, position, length, contextLength, whole.substr(position, length), *this);
            });
        } catch (const std::runtime_error& error) {
            // The engine gives up on patterns whose matching grows too complex; keep what was found.
            CurrentUserInterface().ShowMessage(PathToUtf16(path) + u": " + Utf8ToUtf16(error.what()));
        }
        return;
    }
    if (pattern_.empty()) return;
    const std::u16string foldedText = caseSensitive ? std::u16string() : FoldCase(whole);
    const std::u16string foldedPattern = caseSensitive ? std::u16string() : FoldCase(pattern_);
    const std::u16string_view haystack = caseSensitive ? whole : std::u16string_view(foldedText);
    const std::u16string_view needle = caseSensitive ? std::u16string_view(pattern_) : std::u16string_view(foldedPattern);
    const TextFinder finder(needle);
    for (std::size_t at = finder.Find(haystack, 0); at != std::u16string_view::npos;
         at = finder.Find(haystack, at + needle.size())) {
        if (cancelFlag.load() != 0) break;
        AddHit(hits, whole, at, needle.size(), contextLength, whole.substr(at, needle.size()), *this);
    }
}

bool SearchDocument::ReplaceInFile(const CancelFlag& cancelFlag, const std::filesystem::path& path, bool regexMode,
                                   bool caseSensitive, std::u16string_view replacement) {
    failureReason_.clear();
    LoadForSearch(cancelFlag, path);
    if (!textMode_) {
        text.clear();
        const bool failed = ReplaceXmlNodeTexts(path, nodeQuery_, [&](std::u16string& nodeText) {
            ReplaceInText(cancelFlag, nodeText, regexMode, caseSensitive, compiledPattern_, pattern_, replacement);
        });
        return failed ? Fail("the XML document could not be rewritten") : false;
    }
    // Nothing decoded (cancelled, unreadable, no code page) or not text: nothing may be written.
    if (cancelFlag.load() != 0) return Fail("cancelled");
    if (notWellFormedXml_) return Fail("not well-formed XML (or its nodes could not be read); left unchanged");
    if (!loadFailure_.empty()) return Fail(loadFailure_);
    if (codePage == CodePageNone) return Fail("the file could not be read or its encoding not recognised");
    if (HoldsNul(text)) return Fail("not a text file");
    std::u16string replaced = text;
    try {
        if (ReplaceInText(cancelFlag, replaced, regexMode, caseSensitive, compiledPattern_, pattern_, replacement) == 0) {
            return false;
        }
    } catch (const std::runtime_error& error) {
        return Fail(error.what());  // the regular-expression engine gave up: the file stays as it was
    }
    if (cancelFlag.load() != 0) return Fail("cancelled");
    if (replaced == text) return false;  // every match replaced by itself: nothing to write
    std::string readError;
    const ByteBlock original = ReadWholeFile(path, &readError);
    if (!readError.empty()) return Fail(readError);
    // Bytes that do not decode in the file's code page would be written back as replacement
    // characters: such a file is left as it is rather than damaged outside the replaced text.
    const std::size_t markLength = hasBom ? static_cast<std::size_t>(SniffByteOrderMark(original).length) : 0;
    const ByteBlock reencoded = ConvertCodePage(Utf16ToLittleEndianBytes(text), CodePageUtf16Le, codePage);
    if (!std::equal(reencoded.begin(), reencoded.end(), original.begin() + static_cast<std::ptrdiff_t>(markLength),
                    original.end())) {
        return Fail("holds bytes that are not valid in its encoding; left unchanged");
    }
    text = std::move(replaced);
    try {
        SaveTextDocument(*this, path);
    } catch (const FileError& error) {
        return Fail(error.Reason());
    }
    lineEnds_.clear();
    lineEndsBuilt_ = false;
    return false;
}

void BuildLineIndex(const CancelFlag& cancelFlag, std::u16string_view text, std::vector<std::uint32_t>& offsets) {
    offsets.clear();
    ForEachLineBreak(cancelFlag, text,
                     [&](std::size_t, std::size_t end) { offsets.push_back(static_cast<std::uint32_t>(end)); });
}

void AddHit(std::vector<SearchHit>& hits, std::u16string_view text, std::size_t position, std::size_t length,
            std::int32_t contextLength, std::u16string_view match, const SearchDocument& document) {
    const std::size_t context = contextLength > 0 ? static_cast<std::size_t>(contextLength) : 0;
    SearchHit hit;
    hit.directory = document.Directory();
    hit.fileName = document.FileName();
    const std::size_t beforeStart = position < context ? 0 : position - context;
    hit.before = text.substr(beforeStart, position - beforeStart);
    hit.match = match;
    hit.after = text.substr(std::min(position + length, text.size()), 3 * context);
    const auto& ends = document.LineEnds();
    hit.line = 1 + static_cast<std::uint32_t>(std::upper_bound(ends.begin(), ends.end(), position) - ends.begin());
    hit.position = static_cast<std::uint32_t>(position);
    hit.length = static_cast<std::uint32_t>(length);
    hits.push_back(std::move(hit));
}

std::size_t ReplaceInText(const CancelFlag& cancelFlag, std::u16string& text, bool regexMode, bool caseSensitive,
                          const Regex& compiled, std::u16string_view find, std::u16string_view replacement) {
    if (regexMode) {
        // One pass that counts and replaces, as regex_replace walks the matches.
        const RegexSubject subject = ToRegexSubject(text);
        const RegexSubject format = ToRegexSubject(replacement);
        RegexSubject result;
        std::size_t count = 0;
        auto copiedTo = subject.cbegin();
        for (boost::wsregex_iterator it(subject.begin(), subject.end(), compiled), end; it != end; ++it) {
            result.append(copiedTo, (*it)[0].first);
            it->format(std::back_inserter(result), format);
            copiedTo = (*it)[0].second;
            ++count;
        }
        if (count == 0) return 0;
        result.append(copiedTo, subject.cend());
        text = FromRegexSubject(result);
        return count;
    }
    if (find.empty()) return 0;
    // Occurrences in the original text, left to right: a replacement is never searched again.
    const std::u16string foldedText = caseSensitive ? std::u16string() : FoldCase(text);
    const std::u16string foldedFind = caseSensitive ? std::u16string() : FoldCase(find);
    const std::u16string_view haystack = caseSensitive ? std::u16string_view(text) : std::u16string_view(foldedText);
    const std::u16string_view needle = caseSensitive ? find : std::u16string_view(foldedFind);
    std::u16string result;
    std::size_t copied = 0;
    std::size_t count = 0;
    const TextFinder finder(needle);
    for (std::size_t at = finder.Find(haystack, 0); at != std::u16string_view::npos; at = finder.Find(haystack, copied)) {
        if (!caseSensitive && cancelFlag.load() != 0) break;
        result.append(text, copied, at - copied);
        result += replacement;
        copied = at + needle.size();
        ++count;
    }
    if (count == 0) return 0;
    result.append(text, copied);
    text = std::move(result);
    return count;
}

bool ReplaceIfFound(bool regexMode, const Regex& compiled, std::u16string& text, std::u16string_view find,
                    std::u16string_view replacement) {
    if (!PatternOccurs(regexMode, compiled, text, find)) return false;
    if (regexMode) {
        text = RegexReplaceAll(text, compiled, replacement);
    } else {
        ReplaceAll(text, find, replacement);
    }
    return true;
}

bool PatternOccurs(bool regexMode, const Regex& compiled, std::u16string_view text, std::u16string_view find) {
    if (!regexMode) return text.find(find) != std::u16string_view::npos;
    const RegexSubject subject = ToRegexSubject(text);
    return boost::regex_search(subject, compiled);
}

}  // namespace kelvora
