// The translation client's page handling on arbitrary pages: ExtractBetween against a plain
// reading of its contract (the text lies in the page and holds no end marker), and the entity
// decoder, which only ever shortens a text, leaves a text without "&" alone and undoes the HTML
// escaping of a text without "&" or spaces. The first byte gives the start marker's length, the second the end
// marker's, in code units; the rest is UTF-16 for the markers, then the page.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "translate/WebEncoding.h"
#include "translate/WebTranslator.h"

namespace {

// What ExtractBetween promises, written out step by step.
std::optional<std::u16string> PlainExtract(std::u16string_view page, std::u16string_view start,
                                           std::u16string_view end) {
    const std::size_t at = page.find(start);
    if (at == std::u16string_view::npos) return std::nullopt;
    std::u16string_view rest = page.substr(at);
    const std::size_t close = rest.find(u'>', start.size());
    if (close != std::u16string_view::npos) rest = rest.substr(close + 1);
    const std::size_t stop = rest.find(end);
    return std::u16string(rest.substr(0, stop));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    if (size < 2) return 0;
    const std::u16string units = fuzz::BytesToUnits(data + 2, size - 2);
    const std::size_t startLength = std::min<std::size_t>(data[0] % 8, units.size());
    const std::size_t endLength = std::min<std::size_t>(data[1] % 8, units.size() - startLength);
    const std::u16string start = units.substr(0, startLength);
    const std::u16string end = units.substr(startLength, endLength);
    const std::u16string page = units.substr(startLength + endLength);

    const auto extracted = ExtractBetween(page, start, end);
    FUZZ_CHECK(extracted == PlainExtract(page, start, end));
    if (extracted) {
        FUZZ_CHECK(page.find(*extracted) != std::u16string::npos);
        if (!end.empty()) FUZZ_CHECK(extracted->find(end) == std::u16string::npos);
    }

    const std::u16string decoded = DecodeHtmlEntities(page);
    FUZZ_CHECK(decoded.size() <= page.size());
    if (page.find(u'&') == std::u16string::npos) FUZZ_CHECK(decoded == page);
    const std::u16string escaped = EscapeHtml(page);
    if (page.find_first_of(u"& ") == std::u16string::npos) FUZZ_CHECK(DecodeHtmlEntities(escaped) == page);
    (void)UrlEncodeUtf8(page);
    return 0;
}
