// Hiragana to lower-case romaji by table lookup, in the romanisation that writes し "si", ち "ti",
// つ "tu", ふ "hu" and じ "zi". Two-kana syllables (きゃ "kya") are tried before single kana; the
// small っ doubles the next consonant and the long-vowel mark ー repeats the last letter written.
// Everything else (katakana, kanji, Latin letters, digits, punctuation, line breaks) is dropped.
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

// Only the ASCII letters of the tables appear in the result.
std::u16string KanaToRomaji(std::u16string_view text);

}  // namespace kelvora
