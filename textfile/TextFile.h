// Reading text files in any supported encoding into UTF-16, and writing UTF-16 text in a chosen
// code page with or without byte order mark. Detection and conversion go through the installed
// EncodingService; the byte order marks and code page numbers are defined in CodePages.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "textfile/Bytes.h"
#include "textfile/EncodingService.h"
#include "base/CancelFlag.h"

namespace kelvora {

// A loaded text kept so that it can be written back the same way.
struct TextDocument {
    bool hasBom = false;
    unsigned codePage = 0;
    std::u16string text;
};

struct ByteOrderMark {
    unsigned codePage;  // 1200, 1201 or 65001; CodePageUndetected when there is no mark
    int length;         // 2, 2, 3; 0 when there is no mark
};

// Reads the whole file into text (cleared first) as UTF-16 without byte order mark.
// Returns the code page the file was decoded from; 0 when cancelled, or when the file cannot be
// opened or read (text then stays empty). Files of 4 GiB or more are refused the same way.
unsigned ReadTextFile(const CancelFlag& cancelFlag, const std::filesystem::path& path, std::u16string& text,
                      bool& hadBom);
// Why a file of 4 GiB or more is refused, as ReadWholeFile and ReadTextFile say it.
inline constexpr char FileTooLargeReason[] = "file too large (4 GiB or more)";

// The same; when the file cannot be opened or read, or is too large, error says why in words
// ("Permission denied", "file too large (4 GiB or more)"); it is emptied otherwise.
unsigned ReadTextFile(const CancelFlag& cancelFlag, const std::filesystem::path& path, std::u16string& text,
                      bool& hadBom, std::string& error);

// Writes text converted to codePage, preceded by that code page's byte order mark when withBom is
// true and it has one (1200, 1201, 65001). The file is replaced whole: the bytes go to a temporary
// file beside it that is then renamed over it, so a failure leaves any old file untouched.
// A read-only file (no write permission for this user, or no write bit at all) is refused, not
// replaced. Throws FileError when the file cannot be created or written, or when a non-empty text
// cannot be converted to codePage at all.
void WriteTextFile(const std::filesystem::path& path, std::u16string_view text, unsigned codePage, bool withBom);

void SaveTextDocument(const TextDocument& document, const std::filesystem::path& path);

// Replaces the file with bytes exactly as they are, the way WriteTextFile replaces it: through a
// temporary file renamed over it (permissions kept, a symbolic link followed to its target, a
// read-only file refused). Throws FileError; a failure leaves any old file untouched.
void WriteWholeFile(const std::filesystem::path& path, ByteView bytes);

// The file's bytes; empty when it cannot be opened or read. error (when given) receives the reason.
ByteBlock ReadWholeFile(const std::filesystem::path& path, std::string* error = nullptr);

// Tests only the bytes present: a file shorter than a mark cannot carry it.
ByteOrderMark SniffByteOrderMark(ByteView bytes);

// The byte order mark's code page; else, over the first 10000 bytes, the candidates of byte-pattern
// evidence and character costs (EncodingEvidence.h) and of the installed detector, put through
// SelectCodePage.
// candidates receives the list the choice was made from (empty when the mark decided).
unsigned DetectCodePage(ByteView bytes);
unsigned DetectCodePage(ByteView bytes, std::vector<DetectionCandidate>& candidates);

// The first candidate whose code page is accepted; else the first candidate's, where 1252 becomes
// 932 when the bytes read as Shift_JIS (ShiftJisReadingIsPlausible); 0 when there is none. Below a
// first candidate of 1252, an accepted candidate counts only when the bytes read plausibly in it.
unsigned SelectCodePage(const std::vector<DetectionCandidate>& candidates, ByteView bytes);

// Appends the bytes, decoded from codePage (a leading byte order mark skipped), to text.
// Returns the number of UTF-16 bytes appended.
std::size_t DecodeToUtf16(ByteView bytes, unsigned codePage, std::u16string& text, bool& hadBom);

// The bytes converted between code pages (UTF-16 counts in bytes too); a copy when both are equal;
// empty when the service is missing or cannot convert.
ByteBlock ConvertCodePage(ByteView bytes, unsigned fromCodePage, unsigned toCodePage);

// UTF-16 code units laid out as little-endian bytes, and back (an odd trailing byte is dropped).
ByteBlock Utf16ToLittleEndianBytes(std::u16string_view text);
void AppendLittleEndianUnits(ByteView bytes, std::u16string& text);

}  // namespace kelvora
