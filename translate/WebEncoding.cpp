/*
 * Converts text on its way to and from web pages: percent-encoding for form bodies, decoding of
 * page bytes, and HTML entities in both directions. The whole-string entity functions differ only
 * in their step tables, which ApplyInOrder runs from top to bottom over one string. Text to be
 * percent-encoded and text decoded from bytes both end at the first zero code unit.
 */
#include "translate/WebEncoding.h"

#include <charconv>

#include "base/Settings.h"
#include "base/Utf.h"
#include "textfile/CodePages.h"
#include "textfile/EncodingService.h"
#include "util/StringHelpers.h"

namespace kelvora {
namespace {

constexpr unsigned DefaultAnsiCodePage = CodePageShiftJis;

struct Replacement {
    std::u16string_view find;
    std::u16string_view by;
};

template <std::size_t N>
std::u16string ApplyInOrder(std::u16string_view text, const Replacement (&steps)[N]) {
    std::u16string result(text);
    for (const auto& step : steps) ReplaceAll(result, step.find, step.by);
    return result;
}

std::u16string UpToFirstZero(std::u16string text) {
    if (const auto zero = text.find(u'\0'); zero != std::u16string::npos) text.resize(zero);
    return text;
}

bool IsUnreservedByte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           std::u16string_view(u"'.-*()_").find(static_cast<char16_t>(byte)) != std::u16string_view::npos;
}

}  // namespace

// The setting is read again on each call. Zero, a sign, trailing characters and a value too large
// for unsigned all give the default; whether a converter knows the code page is not checked here.
unsigned AnsiCodePage() {
    const auto setting = ReadSetting("system.ansi_code_page");
    if (!setting) return DefaultAnsiCodePage;
    unsigned codePage = 0;
    const char* end = setting->data() + setting->size();
    const auto [stop, error] = std::from_chars(setting->data(), end, codePage);
    if (error != std::errc() || stop != end || codePage == 0) return DefaultAnsiCodePage;
    return codePage;
}

std::u16string UrlEncodeUtf8(std::u16string_view text) {
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    // With no zero in the text, find gives npos and substr keeps all of it.
    const std::string utf8 = WideToUtf8(text.substr(0, text.find(u'\0')));
    std::u16string encoded;
    encoded.reserve(utf8.size());
    for (const char c : utf8) {
        // Where char is signed, a byte such as 0xE3 is negative and would give a negative index
        // into HexDigits. As unsigned it yields "%E3".
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            encoded += u'+';
        } else if (IsUnreservedByte(byte)) {
            encoded += static_cast<char16_t>(byte);
        } else {
            encoded += u'%';
            encoded += static_cast<char16_t>(HexDigits[byte >> 4]);
            encoded += static_cast<char16_t>(HexDigits[byte & 0x0F]);
        }
    }
    return encoded;
}

std::u16string Utf8BytesToWide(ByteView bytes) {
    return UpToFirstZero(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::u16string AnsiBytesToWide(ByteView bytes, unsigned codePage) {
    EncodingService* service = CurrentEncodingService();
    if (bytes.empty() || !service) return {};
    const auto converted = service->Convert(bytes, codePage, CodePageUtf16Le);
    if (!converted) return {};
    // The division drops an odd trailing byte, so index 2 * i + 1 stays inside the block. The low
    // byte comes first: 42 30 gives 0x3042.
    std::u16string text(converted->size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>((*converted)[2 * i] | ((*converted)[2 * i + 1] << 8));
    }
    return UpToFirstZero(std::move(text));
}

std::u16string AnsiBytesToWide(ByteView bytes) { return AnsiBytesToWide(bytes, AnsiCodePage()); }

std::u16string DecodeHtmlEntities(std::u16string_view text) {
    static constexpr Replacement Steps[] = {
        {u"&#39;", u"'"}, {u"&#039;", u"'"}, {u"&lt;", u"<"},    {u"&gt;", u">"},
        {u"&amp;", u"&"}, {u"&apos;", u"'"}, {u"&quot;", u"\""},
    };
    return ApplyInOrder(text, Steps);
}

std::u16string EscapeHtml(std::u16string_view text) {
    // The ampersand must go first, since every later step inserts one that would otherwise be
    // escaped again.
    static constexpr Replacement Steps[] = {
        {u"&", u"&amp;"}, {u"\"", u"&quot;"}, {u"<", u"&lt;"}, {u">", u"&gt;"}, {u" ", u"&nbsp;"},
    };
    return ApplyInOrder(text, Steps);
}

std::u16string EscapeHtmlWithBreaks(std::u16string_view text) {
    // Angle brackets go before the line breaks, or the inserted break tags would be escaped too.
    // CR LF goes before the lone CR and LF, or one Windows line end would become two breaks.
    static constexpr Replacement Steps[] = {
        {u"&", u"&amp;"}, {u"<", u"&lt;"},   {u">", u"&gt;"},       {u"\r\n", u"<br>"},
        {u"\r", u"<br>"}, {u"\n", u"<br>"},  {u"\"", u"&quot;"},
    };
    return ApplyInOrder(text, Steps);
}

// Sees one unit without its neighbours, so CR LF passed unit by unit keeps its CR in front of the
// break.
std::u16string EscapeHtmlChar(char16_t c) {
    switch (c) {
    case u'\n': return u"<br>\n";
    case u'"': return u"&quot;";
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return std::u16string(1, c);
    }
}

}  // namespace kelvora
