#include "util/KanaToRomaji.h"

#include <gtest/gtest.h>

#include "base/Utf.h"

namespace kelvora {
namespace {

TEST(KanaToRomaji, Table) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"きょうと", u"kyouto"},
        {u"しんぶん", u"sinbun"},
        {u"ちゃっと", u"tyatto"},
        {u"がっこう", u"gakkou"},
        {u"っきゃ", u"kkya"},           // doubling before a two-kana syllable
        {u"らーめん", u"raamen"},
        {u"かーきゃく", u"kaakyaku"},   // long vowel before a two-kana syllable
        {u"ーか", u"ka"},               // nothing written yet: nothing to repeat
        {u"かー", u"ka"},               // pending marks at the end are dropped
        {u"かっ", u"ka"},
        {u"カタカナ123abc", u""},
        {u"かな漢字", u"kana"},
        {u"ゃ", u""},
        {u"にゃ", u"nya"},
        {u"に、ゃ", u"ni"},             // a dropped character breaks the syllable
        {u"かーっき", u"kakkki"},       // doubling first, then the long vowel repeats that letter
        {u"っ、か", u"kka"},            // marks survive dropped characters
        {u"ぢゃ", u"zya"},
        {u"ふぁいる", u"fairu"},
        {u"でぃすく", u"disuku"},
        {u"ゐゑゔ", u""},
        {u"ん\nあ", u"na"},
    };
    for (const auto& [kana, romaji] : cases) {
        SCOPED_TRACE(Utf16ToUtf8(romaji));
        EXPECT_EQ(KanaToRomaji(kana), romaji);
    }
}

}  // namespace
}  // namespace kelvora
