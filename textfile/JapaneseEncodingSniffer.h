// A self-contained alternative to the detector of the text-file layer: decides from byte patterns
// alone whether Japanese or plain text is ISO-2022-JP, US-ASCII, UTF-8, EUC-JP or Shift_JIS, by
// counting how many bytes each encoding explains. Each test is one pass over the bytes with no
// allocation. Short inputs are a known limit: a handful of bytes rarely tells the encodings apart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "textfile/Bytes.h"

namespace kelvora {

class JapaneseEncodingSniffer {
public:
    // 50220, 20127, 65001, 51932 or 932 for the whole file, read in one block.
    // Throws FileError when the file cannot be opened or read.
    unsigned DetectJapaneseEncoding(const std::filesystem::path& path);
    // The same decision over bytes already in memory.
    unsigned DetectJapaneseEncoding(ByteView bytes);

    // True at the first ISO-2022-JP escape sequence, false at the first byte above 7F.
    static bool HasJisEscapes(ByteView bytes);
    // True when no byte exceeds 7F, also for no bytes.
    static bool IsSevenBit(ByteView bytes);

    // Whether the bytes are consistent with the encoding. Each test first resets its own score
    // (and CheckUtf8 the mark flag), and counts the bytes explained up to where it stopped, also
    // when it fails. Scores are 64-bit: a file of 2 GiB or more would overflow 32 bits.
    bool CheckShiftJis(ByteView bytes);
    bool CheckEucJp(ByteView bytes);
    bool CheckUtf8(ByteView bytes);

    // Set by CheckUtf8: the bytes EF BB BF were met as one sequence, anywhere in the data.
    bool Utf8MarkSeen() const { return utf8MarkSeen_; }
    std::int64_t ShiftJisScore() const { return shiftJisScore_; }
    std::int64_t EucJpScore() const { return eucJpScore_; }
    std::int64_t Utf8Score() const { return utf8Score_; }

private:
    bool utf8MarkSeen_ = false;
    std::int64_t shiftJisScore_ = 0;
    std::int64_t eucJpScore_ = 0;
    std::int64_t utf8Score_ = 0;
};

// The usual name of a code page that DetectJapaneseEncoding returns ("Shift_JIS" for 932);
// empty for any other number.
std::string_view JapaneseEncodingName(unsigned codePage);

// Whether more than 70 of the first 100 code units are at most 7D ("~" and DEL do not count);
// a text of 70 units or fewer never is.
bool IsMostlyAscii(std::u16string_view text);

}  // namespace kelvora
