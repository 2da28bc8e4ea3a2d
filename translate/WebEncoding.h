// Text conversions at the edges of the web translation client: percent-encoding a text for a
// form body, turning the bytes of a returned page into UTF-16, decoding the few character
// entities the pages use, and escaping text for HTML output. All are pure functions.
//
// Every replacement step is a replace-all (ReplaceAll): an inserted replacement is never matched
// again by the same step, but a later step does see it. The order of the steps is therefore part
// of the result: DecodeHtmlEntities turns "&amp;lt;" into "&lt;" but "&amp;quot;" into a quote.
#pragma once

#include <string>
#include <string_view>

#include "textfile/Bytes.h"

namespace kelvora {

// The system's "ANSI" code page, which pages in a legacy encoding are read in: the setting
// "system.ansi_code_page" of kelvora.ini, 932 (Shift_JIS) when unset or not a number.
unsigned AnsiCodePage();

// The UTF-8 bytes of the text up to its first zero code unit, each byte written as itself
// (0-9, A-Z, a-z and '.-*()_), as "+" (space) or as "%XX" with upper-case hex digits.
std::u16string UrlEncodeUtf8(std::u16string_view text);

// The text of UTF-8 bytes, up to the first zero code unit. Ill-formed sequences become U+FFFD.
std::u16string Utf8BytesToWide(ByteView bytes);

// The text of bytes in a code page (the ANSI code page by default), up to the first zero code
// unit. Invalid bytes become what the converter substitutes; with no encoding service installed,
// or a code page it does not know, the text is empty.
std::u16string AnsiBytesToWide(ByteView bytes, unsigned codePage);
std::u16string AnsiBytesToWide(ByteView bytes);

// "&#39;", "&#039;", "&lt;", "&gt;", "&amp;", "&apos;", "&quot;" replaced, in this order; no other
// entity is decoded.
std::u16string DecodeHtmlEntities(std::u16string_view text);

// "&", double quote, "<", ">" escaped, then every space as "&nbsp;". "'" is left alone.
std::u16string EscapeHtml(std::u16string_view text);

// "&", "<", ">" escaped, every line break (CR LF, CR, LF) as "<br>", then the double quote.
// Spaces and "'" are left alone.
std::u16string EscapeHtmlWithBreaks(std::u16string_view text);

// The HTML form of one code unit: LF as "<br>" and a line feed, the four markup characters as
// entities, anything else (CR included) as itself.
std::u16string EscapeHtmlChar(char16_t c);

}  // namespace kelvora
