// Evidence for the encoding of a text, used before the charset detector: the detector is unreliable
// on short Japanese and Chinese texts (it ranks the right encoding low below a few dozen bytes) and
// rarely recognises UTF-16 without a byte order mark, while byte patterns and the characters each
// reading makes settle those cases. When the evidence is not conclusive the decision is left to the
// detector, so texts only it can judge (Korean, Western single-byte text) keep its answer.
#pragma once

#include <optional>
#include <string>

#include "textfile/Bytes.h"

namespace kelvora {

struct EncodingVerdict {
    unsigned codePage;
    std::string name;      // the encoding's usual name
    std::string evidence;  // what decided, in words
};

// Evidence that decides without the detector: ISO-2022-JP escapes, the unit pattern of UTF-16
// without a mark, well-formed UTF-8 sequences, 7-bit text, Shift_JIS or EUC-JP with kana.
// nullopt when the bytes leave the question open.
std::optional<EncodingVerdict> DecideFromBytePatterns(ByteView bytes);

// For double-byte text the byte patterns leave open (kanji without kana, Chinese): the bytes are
// decoded as Shift_JIS, EUC-JP, GB18030, Big5 and EUC-KR, and the reading whose characters are common
// in its language wins when it is clearly cheaper than every other reading. Korean and unclear texts
// give nullopt: they are left to the detector. Needs the installed encoding service to decode.
std::optional<EncodingVerdict> DecideFromCharacterCosts(ByteView bytes);

// The last word for Japanese multi-byte text without kana, once the detector has had its say:
// Shift_JIS or EUC-JP when the bytes fit one of them and the detector's choice (detectorCodePage,
// 0 when it has none) is not a Chinese, Korean or Unicode encoding.
std::optional<EncodingVerdict> DecideJapaneseWithoutKana(ByteView bytes, unsigned detectorCodePage);

// Whether bytes that the detector calls Western (windows-1252) read as Shift_JIS instead: every
// double-byte pair valid, and either the pairs make characters common in Japanese or the bytes
// above 7F are runs of half-width katakana. Western text with accented letters and curly quotes
// makes rare kanji, private-use characters or invalid pairs, and lone accented capitals.
bool ShiftJisReadingIsPlausible(ByteView bytes);

// Whether the bytes read plausibly in a CJK code page that the detector ranked below a Western
// verdict: valid there, and made of characters common in its language. Shift_JIS as above; other
// code pages without such evidence (UTF-7, HZ, ...) are taken at the detector's word.
bool ReadsPlausiblyAs(ByteView bytes, unsigned codePage);

// The byte order of UTF-16 text without a mark, 1200 or 1201; nullopt when neither reads as text.
std::optional<unsigned> Utf16ByteOrder(ByteView bytes);

}  // namespace kelvora
