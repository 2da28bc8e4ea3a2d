// The search document on an arbitrary pattern and text, in regular-expression and plain mode. The
// first byte picks the mode and case handling, the second the pattern's length in code units; the
// rest is UTF-16 for the pattern, then the text, written to a UTF-16LE file with byte order mark.
// Checked: every hit's match is the document's text at its position; an empty plain find changes
// nothing; a plain replacement makes as many replacements as the search finds hits; for ASCII
// text FindIgnoringCase agrees with a naive scan.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "textfile/TextFile.h"
#include "util/SearchDocument.h"

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::size_t NaiveFindIgnoringCase(std::u16string_view haystack, std::u16string_view needle, std::size_t from) {
    if (needle.empty()) return std::u16string_view::npos;
    for (std::size_t at = from; at + needle.size() <= haystack.size(); ++at) {
        std::size_t k = 0;
        while (k < needle.size() && AsciiLower(haystack[at + k]) == AsciiLower(needle[k])) ++k;
        if (k == needle.size()) return at;
    }
    return std::u16string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    fuzz::InstallSilentIcuServices();
    if (size < 2) return 0;
    const bool regexMode = (data[0] & 1) != 0;
    const bool caseSensitive = (data[0] & 2) != 0;
    const bool asciiOnly = (data[0] & 4) != 0;
    std::u16string units = fuzz::BytesToUnits(data + 2, size - 2);
    if (asciiOnly)
        for (char16_t& unit : units) unit = static_cast<char16_t>(unit & 0x7F);
    const std::size_t patternLength = std::min<std::size_t>(data[1] % 16, units.size());
    const std::u16string pattern = units.substr(0, patternLength);
    const std::u16string text = units.substr(patternLength);
    const CancelFlag cancel{0};

    if (asciiOnly) {
        for (std::size_t from = 0; from <= text.size(); from += 1 + text.size() / 4)
            FUZZ_CHECK(FindIgnoringCase(text, pattern, from) == NaiveFindIgnoringCase(text, pattern, from));
    }

    SearchDocument document;
    if (regexMode) {
        if (!document.SetPattern(caseSensitive, pattern, u"")) return 0;
    } else {
        document.SetTextPattern(pattern, u"");
    }

    static const std::filesystem::path path = fuzz::ScratchPath("search.txt");
    ByteBlock bytes{0xFF, 0xFE};
    const ByteBlock body = Utf16ToLittleEndianBytes(text);
    bytes.insert(bytes.end(), body.begin(), body.end());
    WriteWholeFile(path, bytes);

    std::vector<SearchHit> hits;
    document.Search(cancel, path, regexMode, caseSensitive, hits, 8);
    const std::u16string& loaded = document.text;
    for (const SearchHit& hit : hits) {
        FUZZ_CHECK(static_cast<std::size_t>(hit.position) + hit.length <= loaded.size());
        FUZZ_CHECK(hit.match == loaded.substr(hit.position, hit.length));
        FUZZ_CHECK(hit.line >= 1);
        if (!regexMode && caseSensitive) FUZZ_CHECK(hit.match == pattern);
    }

    std::u16string unchanged = loaded;
    FUZZ_CHECK(ReplaceInText(cancel, unchanged, false, caseSensitive, document.CompiledPattern(), u"", u"x") == 0);
    FUZZ_CHECK(unchanged == loaded);

    std::u16string replaced = loaded;
    const std::u16string replacement = pattern.empty() ? u"" : pattern.substr(0, 1) + u"$1";
    try {
        const std::size_t count = ReplaceInText(cancel, replaced, regexMode, caseSensitive, document.CompiledPattern(),
                                                pattern, replacement);
        if (!regexMode) FUZZ_CHECK(count == hits.size());
        if (count == 0) FUZZ_CHECK(replaced == loaded);
    } catch (const std::runtime_error&) {
        // The regular-expression engine gives up on matching that grows too complex.
    }
    (void)PatternOccurs(regexMode, document.CompiledPattern(), loaded, pattern);
    return 0;
}
