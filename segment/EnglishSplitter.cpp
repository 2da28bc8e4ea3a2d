#include "segment/EnglishSplitter.h"

#include <algorithm>
#include <mutex>
#include <set>

#include <unicode/uchar.h>

#include "segment/EnglishAbbreviationTable.h"
#include "segment/EnglishSplitterSteps.h"
#include "segment/SegmentationSettings.h"
#include "textfile/CodePages.h"
#include "textfile/FileError.h"
#include "textfile/TextFile.h"
#include "base/JapaneseLocale.h"
#include "base/LargeBuffers.h"
#include "base/Regex.h"
#include "base/UserInterface.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

template <typename Property>
bool AllUnitsHave(std::u16string_view text, Property property) {
    // Code unit by code unit: a surrogate is in none of the classes.
    return std::all_of(text.begin(), text.end(), [&](char16_t unit) { return property(unit) != 0; });
}

bool IsCandidateWordUnit(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || unit == u'.';
}

// The candidate word of the period run that starts at periodIndex, for the abbreviation lookup only.
// The walk back stops after LongestEnglishAbbreviation + 1 units, so a longer word comes back as its
// tail of that length: it is no abbreviation either way, and an unbounded walk would make a long run
// such as "A.b.A.b.A.b" quadratic.
std::u16string_view CandidateWord(std::u16string_view text, std::size_t periodIndex) {
    const std::size_t end = periodIndex + 1;
    // Only "." takes part in a word; a run that starts with ． or 。 has an empty one.
    if (!IsCandidateWordUnit(text[periodIndex])) return {};
    std::size_t start = periodIndex;
    while (start > 0 && IsCandidateWordUnit(text[start - 1]) && end - start <= LongestEnglishAbbreviation) --start;
    return text.substr(start, end - start);
}

bool IsSentencePeriod(char16_t unit) { return unit == u'.' || unit == u'．' || unit == u'。'; }

bool SameCharacterClass(char16_t before, char16_t after) {
    const std::u16string_view beforeText(&before, 1);
    const std::u16string_view afterText(&after, 1);
    return (IsAllDigits(beforeText) && IsAllDigits(afterText)) || (IsAllUpper(beforeText) && IsAllUpper(afterText)) ||
           (IsAllLower(beforeText) && IsAllLower(afterText));
}

}  // namespace

bool IsAllDigits(std::u16string_view text) { return AllUnitsHave(text, u_isdigit); }
bool IsAllUpper(std::u16string_view text) { return AllUnitsHave(text, u_isupper); }
bool IsAllLower(std::u16string_view text) { return AllUnitsHave(text, u_islower); }

std::u16string SetNumberedLinesApart(std::u16string_view text) {
    static const Regex numberedLine = CompileRegex(u"(\\n[0-9\\. ]+ *.+?\\n)");
    // Every match ends with a line feed, so the search stops at the last one and the rest is copied
    // as it is. Searching the rest would be harmful: a last line of spaces that no line feed ends
    // makes the engine try every way of sharing the spaces between "[0-9\\. ]+", " *" and ".+?",
    // cubic in their number, and about a hundred spaces made it give up with an error.
    const std::size_t lastLineFeed = text.rfind(u'\n');
    if (lastLineFeed == std::u16string_view::npos) return std::u16string(text);
    std::u16string result = RegexReplaceAll(text.substr(0, lastLineFeed + 1), numberedLine, u"\\1\n");
    result.append(text.substr(lastLineFeed + 1));
    return result;
}

// The candidates are the matches of "(.)([.．。]+ *)(.)", "." taking any unit, found one after the
// other from where the last one's after character stands; written out by hand, as a regex search
// tried every position of a large text. The leftmost candidate has its before character just
// ahead of the first period at or after the search start; the run of periods and the spaces take
// all they can, and only at the text's end do they give back a unit for the after character (a
// space if there is one, otherwise a period, if the run has two).
std::u16string BreakAfterSentencePeriods(std::u16string_view text) {
    std::u16string output;
    ReserveLarge(output, text.size() + text.size() / 32);
    const std::size_t size = text.size();
    std::size_t searchStart = 0;
    for (;;) {
        std::size_t period = searchStart + 1;
        while (period < size && !IsSentencePeriod(text[period])) ++period;
        if (period >= size) break;
        const std::size_t before = period - 1;
        std::size_t runEnd = period;
        while (runEnd < size && IsSentencePeriod(text[runEnd])) ++runEnd;
        std::size_t spacesEnd = runEnd;
        while (spacesEnd < size && text[spacesEnd] == u' ') ++spacesEnd;
        std::size_t after = spacesEnd;
        if (after == size) {
            if (spacesEnd > runEnd || runEnd - period >= 2) {
                after = size - 1;
            } else {
                break;  // a single period ends the text: no candidate here or later
            }
        }
        // The piece ends with the period run and the spaces after it; the line feed goes after them.
        output.append(text.substr(searchStart, after - searchStart));
        if (!SameCharacterClass(text[before], text[after]) && !IsEnglishAbbreviation(CandidateWord(text, period))) {
            output.push_back(u'\n');
        }
        searchStart = after;
    }
    output.append(text.substr(searchStart));
    return output;
}

namespace {

bool IsLineEndUnit(char16_t unit) { return unit == u'\r' || unit == u'\n'; }
bool IsPageNumberDash(char16_t unit) { return unit == u'-' || unit == u'―'; }
bool IsAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The end of a page-number line "[\r\n][-―] ?[0-9]+ ?[-―][\r\n][\r\n]" that starts at `at`, or 0
// when none does. Each part has one way to match: the digits stop where the optional space or the
// dash must follow.
std::size_t PageNumberLineEnd(std::u16string_view text, std::size_t at) {
    std::size_t i = at;
    const auto take = [&](auto accepts) {
        if (i >= text.size() || !accepts(text[i])) return false;
        ++i;
        return true;
    };
    const auto isSpace = [](char16_t unit) { return unit == u' '; };
    if (!take(IsLineEndUnit) || !take(IsPageNumberDash)) return 0;
    take(isSpace);
    if (!take(IsAsciiDigit)) return 0;
    while (take(IsAsciiDigit)) {
    }
    take(isSpace);
    if (!take(IsPageNumberDash) || !take(IsLineEndUnit) || !take(IsLineEndUnit)) return 0;
    return i;
}

}  // namespace

std::u16string RemovePageNumberLines(std::u16string_view text) {
    std::u16string out;
    ReserveLarge(out, text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = IsLineEndUnit(text[i]) ? PageNumberLineEnd(text, i) : 0;
        if (end == 0) {
            ++i;
            continue;
        }
        out.append(text.substr(copied, i - copied));
        i = copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

// The diagnostic copy is a by-product: failing to write it must not cost the user the analysis.
// Each failure (path and reason) is shown once, so a batch of files gives one message, not one a file.
void WriteDiagnosticCopy(std::u16string_view text) {
    const std::filesystem::path path = SegmentationDumpPath();
    try {
        WriteTextFile(path, text, CodePageUtf16Le, true);
    } catch (const FileError& error) {
        static std::mutex mutex;
        static std::set<std::string> reported;
        {
            const std::lock_guard lock(mutex);
            if (!reported.insert(error.what()).second) return;
        }
        std::u16string message = FormatMessage(DumpWriteFailedMessage, PathToUtf16(path));
        message += u'\n';
        message += Utf8ToUtf16(error.Reason());
        CurrentUserInterface().ShowMessage(message);
    }
}

std::u16string ConvertCrLfToLf(std::u16string_view text) {
    std::u16string out;
    ReserveLarge(out, text.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'\r' || text[i + 1] != u'\n') continue;
        out.append(text.substr(copied, i - copied));
        copied = i + 1;  // the LF stays
    }
    out.append(text.substr(copied));
    return out;
}

std::u16string SqueezeEmptyLines(std::u16string_view text) {
    std::u16string out;
    ReserveLarge(out, text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'\n' || i + 1 == text.size() || text[i + 1] != u'\n') {
            ++i;
            continue;
        }
        std::size_t end = i + 2;
        while (end < text.size() && text[end] == u'\n') ++end;
        out.append(text.substr(copied, i + 2 - copied));
        i = copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

void SplitEnglishSentences(std::u16string& text) {
    // Classification uses ICU and does not need it; formatting elsewhere follows the selected locale.
    SelectJapaneseLocale();
    // Each step's result replaces the text before the next runs: an engine error leaves the result
    // of the last completed step.
    text = SetNumberedLinesApart(text);
    text = BreakAfterSentencePeriods(text);
    text = RemovePageNumberLines(text);
    text = ConvertCrLfToLf(text);
    text = SqueezeEmptyLines(text);
    WriteDiagnosticCopy(text);
}

}  // namespace kelvora
