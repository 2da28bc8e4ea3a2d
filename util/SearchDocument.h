// One file being searched or edited: its text (or, for an XML file, the texts of the nodes a node
// query selects), a pattern to find (regular expression, exact text, or text without regard to
// case), the hits with their line, position and surrounding text, replacement in a text, in the
// file's text or in the selected XML nodes, and the text as a list of lines for line comparison.
// Files are written back in their own code page and byte order mark state.
//
// A line break is what "[\r\n]{1,2}" matches: CR LF, a lone CR or LF, and also LF LF, CR CR or
// LF CR, each taken as one break. Positions and lengths count UTF-16 code units.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/CancelFlag.h"
#include "base/Regex.h"
#include "textfile/TextFile.h"

namespace kelvora {

inline constexpr char16_t InvalidRegexMessage[] = u"正規表現に誤りがあります。";

struct SearchHit {
    std::u16string directory;  // of the searched file, final "/" included
    std::u16string fileName;
    std::u16string before;     // up to the context length of units in front of the match
    std::u16string match;      // the document's own text
    std::u16string after;      // up to three times the context length of units behind it
    std::uint32_t line = 0;    // 1-based
    std::uint32_t position = 0;
    std::uint32_t length = 0;
};

class SearchDocument : public TextDocument {
public:
    // Compiles pattern (case-insensitive unless caseSensitive) and keeps it with nodeQuery (an
    // XPath; empty: XML files are searched as plain text). A pattern that does not compile shows
    // InvalidRegexMessage (not for an empty pattern); the previous expression then stays. Returns
    // whether the pattern compiled.
    bool SetPattern(bool caseSensitive, std::u16string_view pattern, std::u16string_view nodeQuery);
    // For searches of plain text only: keeps pattern and nodeQuery without compiling the pattern,
    // so text such as "(" is never reported as a bad expression. The compiled pattern then
    // matches nothing.
    void SetTextPattern(std::u16string_view pattern, std::u16string_view nodeQuery);

    // Loads the file (XML: the node texts, each followed by "\n", when the query selects them);
    // the line-end offsets are rebuilt (see LineEnds) and the line list is emptied.
    void LoadForSearch(const CancelFlag& cancelFlag, const std::filesystem::path& path);
    // Loads the file as above, then cuts the text into the line list (text after the last break
    // is not a line); the offsets are left as they were.
    void LoadLines(const CancelFlag& cancelFlag, const std::filesystem::path& path);

    // The line with its break: from the previous line end (or 0) to the index-th line end; empty
    // at or beyond the number of line ends, so the text after the last break is never returned.
    std::u16string LineAt(std::size_t index) const;

    // Loads the file and appends every hit (hits is not emptied). regexMode: the compiled
    // pattern, each search starting where the last match ended and counting that place as the
    // beginning of the text for "^"; an empty match is stepped over by one character. Otherwise
    // the pattern as exact text, or, unless caseSensitive, without regard to case (ICU case
    // folding, every script). An empty pattern finds nothing outside regexMode.
    void Search(const CancelFlag& cancelFlag, const std::filesystem::path& path, bool regexMode, bool caseSensitive,
                std::vector<SearchHit>& hits, std::int32_t contextLength);

    // Loads the file, replaces the pattern in its text (or in the selected XML nodes) and writes
    // it back in its own code page, byte order mark as found. Returns true on failure: a file that
    // cannot be decoded, is not text (holds U+0000) or would not encode back to its own bytes,
    // a cancelled read, an XML load or save failure, a write error. An .xml file that a node query
    // was meant for but that does not load as XML is searched as text but never rewritten as text.
    // A file with nothing to replace is not rewritten.
    bool ReplaceInFile(const CancelFlag& cancelFlag, const std::filesystem::path& path, bool regexMode,
                       bool caseSensitive, std::u16string_view replacement);

    // Why the last ReplaceInFile failed, in words; empty after a success.
    const std::string& FailureReason() const { return failureReason_; }
    // Why the file of the last load could not be read ("Permission denied", "file too large (4 GiB
    // or more)"); empty when it was read. A search of such a file finds nothing, which must not be
    // taken for "no match".
    const std::string& LoadFailure() const { return loadFailure_; }

    bool TextMode() const { return textMode_; }
    const std::u16string& Pattern() const { return pattern_; }
    const std::u16string& NodeQuery() const { return nodeQuery_; }
    const Regex& CompiledPattern() const { return compiledPattern_; }
    const std::u16string& Directory() const { return directory_; }
    const std::u16string& FileName() const { return fileName_; }
    // The line-end offsets of the loaded text, built when first asked for after a load (a search
    // that finds nothing never needs them).
    const std::vector<std::uint32_t>& LineEnds() const;
    const std::vector<std::u16string>& Lines() const { return lines_; }
    // Written by the line comparison; never emptied by the document.
    std::u16string comparisonReport;

private:
    void Load(const CancelFlag& cancelFlag, const std::filesystem::path& path);

    bool Fail(std::string reason) {
        failureReason_ = std::move(reason);
        return true;
    }

    bool textMode_ = true;
    bool notWellFormedXml_ = false;  // an .xml file with a node query that did not load as XML
    std::string failureReason_;
    std::string loadFailure_;
    Regex compiledPattern_;
    std::u16string pattern_;
    std::u16string nodeQuery_;
    std::u16string directory_;
    std::u16string fileName_;
    mutable std::vector<std::uint32_t> lineEnds_;
    mutable bool lineEndsBuilt_ = true;
    std::vector<std::u16string> lines_;
};

// Empties offsets, then appends, for every line break of text, the position just behind it.
void BuildLineIndex(const CancelFlag& cancelFlag, std::u16string_view text, std::vector<std::uint32_t>& offsets);

// Appends one hit for the match at position (length units) of text, with contextLength units of
// text in front and three times as many behind, on the line the document's offsets give.
void AddHit(std::vector<SearchHit>& hits, std::u16string_view text, std::size_t position, std::size_t length,
            std::int32_t contextLength, std::u16string_view match, const SearchDocument& document);

// regexMode: every match of compiled replaced by replacement as a Perl format ("$1", "\1").
// caseSensitive: every occurrence of find replaced (ReplaceAll). Otherwise every occurrence of find
// without regard to case, left to right, the search going on behind each inserted replacement and
// stopping when the cancel flag is set. An empty find changes nothing. Returns the number of
// replacements made.
std::size_t ReplaceInText(const CancelFlag& cancelFlag, std::u16string& text, bool regexMode, bool caseSensitive,
                          const Regex& compiled, std::u16string_view find, std::u16string_view replacement);

// Replaces as ReplaceInText does (regex, or exact text) when the pattern occurs; false and text
// unchanged when it does not.
bool ReplaceIfFound(bool regexMode, const Regex& compiled, std::u16string& text, std::u16string_view find,
                    std::u16string_view replacement);

// regexMode: whether compiled matches somewhere in text; otherwise whether find occurs in it
// exactly (an empty find always occurs).
bool PatternOccurs(bool regexMode, const Regex& compiled, std::u16string_view text, std::u16string_view find);

// The first occurrence of needle in haystack at or after from, without regard to case (ICU simple
// case folding, which keeps every character's length); npos when there is none or needle is empty.
std::size_t FindIgnoringCase(std::u16string_view haystack, std::u16string_view needle, std::size_t from = 0);

}  // namespace kelvora
