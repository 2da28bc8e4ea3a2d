/*
 * Scans the text once from left to right, comparing first two code units and then one with two
 * constant tables and appending the romaji of the entry found. The marks っ and ー write nothing
 * when they are met; each sets a flag that the next matched syllable uses up. All changing state
 * is local to the call, so several threads may convert at once.
 */
#include "util/KanaToRomaji.h"

#include <array>

namespace kelvora {
namespace {

struct KanaPair {
    std::u16string_view kana;
    // Must not be empty, because append reads its first letter to double it.
    std::u16string_view romaji;
};

// Small ゃ, ゅ, ょ and the small vowels have no entry in SingleKana, so without its pair here きゃ
// would come out as "ki" and ふぁ as "hu".
constexpr std::array<KanaPair, 42> TwoKanaSyllables = {{
    {u"きゃ", u"kya"}, {u"きゅ", u"kyu"}, {u"きょ", u"kyo"},
    {u"しゃ", u"sya"}, {u"しゅ", u"syu"}, {u"しょ", u"syo"},
    {u"ちゃ", u"tya"}, {u"ちゅ", u"tyu"}, {u"ちょ", u"tyo"},
    {u"にゃ", u"nya"}, {u"にゅ", u"nyu"}, {u"にょ", u"nyo"},
    {u"ひゃ", u"hya"}, {u"ひゅ", u"hyu"}, {u"ひょ", u"hyo"},
    {u"みゃ", u"mya"}, {u"みゅ", u"myu"}, {u"みょ", u"myo"},
    {u"りゃ", u"rya"}, {u"りゅ", u"ryu"}, {u"りょ", u"ryo"},
    {u"ぎゃ", u"gya"}, {u"ぎゅ", u"gyu"}, {u"ぎょ", u"gyo"},
    {u"じゃ", u"zya"}, {u"じゅ", u"zyu"}, {u"じょ", u"zyo"},
    {u"ぢゃ", u"zya"}, {u"ぢゅ", u"zyu"}, {u"ぢょ", u"zyo"},
    {u"びゃ", u"bya"}, {u"びゅ", u"byu"}, {u"びょ", u"byo"},
    {u"ぴゃ", u"pya"}, {u"ぴゅ", u"pyu"}, {u"ぴょ", u"pyo"},
    {u"ふぁ", u"fa"},  {u"ふぃ", u"fi"},  {u"ふぅ", u"fu"},
    {u"ふぇ", u"fe"},  {u"ふぉ", u"fo"},  {u"でぃ", u"di"},
}};

constexpr std::array<KanaPair, 71> SingleKana = {{
    {u"あ", u"a"},  {u"い", u"i"},  {u"う", u"u"},  {u"え", u"e"},  {u"お", u"o"},
    {u"か", u"ka"}, {u"き", u"ki"}, {u"く", u"ku"}, {u"け", u"ke"}, {u"こ", u"ko"},
    {u"さ", u"sa"}, {u"し", u"si"}, {u"す", u"su"}, {u"せ", u"se"}, {u"そ", u"so"},
    {u"た", u"ta"}, {u"ち", u"ti"}, {u"つ", u"tu"}, {u"て", u"te"}, {u"と", u"to"},
    {u"な", u"na"}, {u"に", u"ni"}, {u"ぬ", u"nu"}, {u"ね", u"ne"}, {u"の", u"no"},
    {u"は", u"ha"}, {u"ひ", u"hi"}, {u"ふ", u"hu"}, {u"へ", u"he"}, {u"ほ", u"ho"},
    {u"ま", u"ma"}, {u"み", u"mi"}, {u"む", u"mu"}, {u"め", u"me"}, {u"も", u"mo"},
    {u"や", u"ya"}, {u"ゆ", u"yu"}, {u"よ", u"yo"},
    {u"ら", u"ra"}, {u"り", u"ri"}, {u"る", u"ru"}, {u"れ", u"re"}, {u"ろ", u"ro"},
    {u"わ", u"wa"}, {u"を", u"wo"}, {u"ん", u"n"},
    {u"が", u"ga"}, {u"ぎ", u"gi"}, {u"ぐ", u"gu"}, {u"げ", u"ge"}, {u"ご", u"go"},
    {u"ざ", u"za"}, {u"じ", u"zi"}, {u"ず", u"zu"}, {u"ぜ", u"ze"}, {u"ぞ", u"zo"},
    {u"だ", u"da"}, {u"ぢ", u"di"}, {u"づ", u"du"}, {u"で", u"de"}, {u"ど", u"do"},
    {u"ば", u"ba"}, {u"び", u"bi"}, {u"ぶ", u"bu"}, {u"べ", u"be"}, {u"ぼ", u"bo"},
    {u"ぱ", u"pa"}, {u"ぴ", u"pi"}, {u"ぷ", u"pu"}, {u"ぺ", u"pe"}, {u"ぽ", u"po"},
}};

constexpr char16_t DoublingMark = u'\u3063';    // っ
constexpr char16_t LongVowelMark = u'\u30FC';   // ー

// Linear search for an exact match. The result points into a table with static storage, so it
// stays valid; nullptr means that the kana is not listed.
template <std::size_t N>
const KanaPair* Find(const std::array<KanaPair, N>& table, std::u16string_view kana) {
    for (const auto& pair : table) {
        if (pair.kana == kana) return &pair;
    }
    return nullptr;
}

}  // namespace

std::u16string KanaToRomaji(std::u16string_view text) {
    std::u16string output;
    bool doubling = false;
    bool longVowel = false;
    // The marks wait for the next syllable; the long-vowel mark repeats what was written last,
    // which is the doubled consonant when both are pending.
    auto append = [&](std::u16string_view romaji) {
        // がっこう: っ sets the flag, こ then writes "k" before "ko", and the result is "gakkou".
        if (doubling) {
            output.push_back(romaji.front());
            doubling = false;
        }
        if (longVowel) {
            // らーめん: め first repeats the "a" of "ra", giving "raamen". With nothing written yet
            // there is no letter to repeat, and the mark is dropped.
            if (!output.empty()) output.push_back(output.back());
            longVowel = false;
        }
        output.append(romaji);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 2 <= text.size()) {
            if (const KanaPair* syllable = Find(TwoKanaSyllables, text.substr(i, 2))) {
                append(syllable->romaji);
                i += 2;
                continue;
            }
        }
        if (const KanaPair* kana = Find(SingleKana, text.substr(i, 1))) {
            append(kana->romaji);
        } else if (text[i] == DoublingMark) {
            doubling = true;
        } else if (text[i] == LongVowelMark) {
            longVowel = true;
        }
        // A unit that matched nothing is skipped without clearing the flags, so a pending mark
        // still applies to the next kana found.
        ++i;
    }
    return output;
}

}  // namespace kelvora
