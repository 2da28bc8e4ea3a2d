#include "textfile/EncodingEvidence.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/icu/IcuEncodingService.h"
#include "textfile/CharacterCosts.h"
#include "textfile/TextFile.h"

namespace kelvora {
namespace {

ByteBlock Encode(std::u16string_view text, unsigned codePage) {
    IcuEncodingService icu;
    auto bytes = icu.Convert(Utf16ToLittleEndianBytes(text), 1200, codePage);
    return bytes ? *bytes : ByteBlock{};
}

ByteBlock Bytes(std::string_view text) { return ByteBlock(text.begin(), text.end()); }

class EncodingEvidenceTest : public ::testing::Test {
protected:
    void SetUp() override { InstallEncodingService(&icu_); }
    void TearDown() override { InstallEncodingService(nullptr); }
    IcuEncodingService icu_;
};

// The cases where the charset detector alone goes wrong or is slow, and the ones where its answer
// must stand.
TEST_F(EncodingEvidenceTest, DetectsTheDecisiveCases) {
    struct DetectionCase {
        const char* what;
        ByteBlock bytes;
        unsigned codePage;
    };
    const std::u16string japanese = u"今日は晴れ。";  // 10 bytes in Shift_JIS and EUC-JP
    const std::u16string longJapanese =
        u"新しい図書館は駅の北口から歩いて五分のところにあります。開館時間は平日が午前九時から午後八時までです。";
    const std::u16string chinese =
        u"我们的城市图书馆下个月将调整开放时间。工作日从上午九点开放到晚上八点，周末从上午十点开放到下午五点。";
    const std::u16string traditional =
        u"我們的城市圖書館下個月將調整開放時間。平日從上午九點開放到晚上八點，週末從上午十點開放到下午五點。";
    const DetectionCase cases[] = {
        {"10-byte Shift_JIS", Encode(japanese, 932), 932},
        {"10-byte EUC-JP", Encode(japanese, 51932), 51932},
        {"short ISO-2022-JP", Encode(japanese, 50220), 50220},
        {"UTF-16LE Japanese without mark", Encode(longJapanese, 1200), 1200},
        {"UTF-16BE Japanese without mark", Encode(longJapanese, 1201), 1201},
        {"UTF-16LE English without mark", Encode(u"The quick brown fox jumps over the lazy dog.", 1200), 1200},
        {"UTF-16BE English without mark", Encode(u"The quick brown fox jumps over the lazy dog.", 1201), 1201},
        {"UTF-8 Japanese", Encode(japanese, 65001), 65001},
        {"UTF-8 with one accented letter", Bytes("caf\xC3\xA9 noir"), 65001},
        {"ASCII", Bytes("plain old ASCII text"), 65001},
        {"one kanji that UTF-8 would read as U+02B8", Bytes(" expansion) \xCA\xB8"), 51932},
        {"GB18030 stays GB18030", Encode(chinese, 54936), 54936},
        {"Big5 stays Big5", Encode(traditional, 950), 950},
        // Double-byte text without kana, where only the characters tell the languages apart.
        {"kanji-only EUC-JP", Encode(u"図書館利用案内", 51932), 51932},
        {"kanji-only Shift_JIS", Encode(u"会議資料", 932), 932},
        {"14-byte GB18030", Encode(u"我们今天去公园", 54936), 54936},
        {"14-byte Big5", Encode(u"圖書館週末開放", 950), 950},
        {"Big5 whose 城市 bytes look like EUC-JP katakana", Encode(u"我們的城市", 950), 950},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        std::vector<DetectionCandidate> candidates;
        EXPECT_EQ(DetectCodePage(c.bytes, candidates), c.codePage);
        ASSERT_FALSE(candidates.empty());
        EXPECT_FALSE(candidates.front().evidence.empty());
    }
}

TEST(Utf16ByteOrder, NeedsTextLikeUnits) {
    // Shift_JIS kanji read as UTF-16BE are all plausible ideographs, but without kana, ASCII or
    // full-width forms they do not read as Japanese text.
    EXPECT_EQ(Utf16ByteOrder(Encode(u"東京都千代田区に住んでいます。", 1200)), 1200u);
    EXPECT_NE(Utf16ByteOrder(Encode(u"東京都千代田区", 932)), 1201u);
    EXPECT_FALSE(Utf16ByteOrder(Bytes("abcdefghijklmnopqrstuvwxyz")));
    EXPECT_FALSE(Utf16ByteOrder(Bytes("short")));  // fewer than 8 units decide nothing
    // A few lone surrogates are tolerated (text cut inside a pair), dozens are not.
    const std::u16string japanese = u"東京都千代田区に住んでいます。毎朝、駅まで歩いて行きます。";
    for (std::size_t at : {std::size_t{0}, std::size_t{7}, japanese.size()}) {
        std::u16string cut = japanese;
        cut.insert(at, 1, at == 0 ? u'\xDC00' : u'\xD83D');
        EXPECT_EQ(Utf16ByteOrder(Utf16ToLittleEndianBytes(cut)), 1200u) << at;
        EXPECT_EQ(Utf16ByteOrder(ConvertCodePage(Utf16ToLittleEndianBytes(cut), 1200, 1201)), 1201u) << at;
    }
    std::u16string riddled;
    for (int i = 0; i < 8; ++i) riddled += u"abcd\xDC00";
    EXPECT_FALSE(Utf16ByteOrder(Utf16ToLittleEndianBytes(riddled)));
}

TEST(DecideFromBytePatterns, LeavesOpenQuestionsToTheDetector) {
    EXPECT_FALSE(DecideFromBytePatterns({}));
    EXPECT_FALSE(DecideFromBytePatterns(Bytes("caf\xE9 au lait")));               // Latin-1
    EXPECT_FALSE(DecideFromBytePatterns(Bytes("\x1B$)C\x0E!!\x0F plain")));       // ISO-2022-KR escapes
    EXPECT_FALSE(DecideFromBytePatterns(Encode(u"東京都千代田区", 51932)));      // kanji only: no kana
    // Five units of UTF-16 hiragana are 7-bit bytes, but the zero byte of "。" is not ASCII text.
    EXPECT_FALSE(DecideFromBytePatterns(Encode(u"示します。", 1200)));
}

// Korean and Western single-byte text keep the detector's answer: the selection rule makes its own
// use of the detector's list, which character costs cannot stand in for.
TEST_F(EncodingEvidenceTest, LeavesKoreanAndWesternTextToTheDetector) {
    const ByteBlock samples[] = {
        Encode(u"우리 도서관은 다음 달부터 주말에도 문을 엽니다.", 51949),
        Encode(u"Le délai de réponse dépend surtout du réseau.", 1252),
        Encode(u"t le numéro min", 1252),  // é and r make a Shift_JIS pair
    };
    for (const auto& bytes : samples) {
        ASSERT_FALSE(bytes.empty());
        EXPECT_FALSE(DecideFromCharacterCosts(bytes));
        EXPECT_EQ(DetectCodePage(bytes), SelectCodePage(icu_.DetectCandidates(bytes, 3), bytes));
    }
}

// German, French and Spanish text in windows-1252 and ISO-8859-1, with the letters and quotes that
// make Shift_JIS pairs, is read as written.
TEST_F(EncodingEvidenceTest, WesternTextIsReadAsWestern) {
    const std::u16string texts[] = {
        u"Die Größe der Datei hängt vom Inhalt ab. Für große Dateien dauert es länger.\n",
        u"Il est arrivé à l'hôtel après minuit. Ça n'a pas été facile, même pour lui.\n",
        u"¿Dónde está la estación? El señor pidió un café con leche y una tapa.\n",
        u"It’s the “best” choice – don’t you think so?\n",
        u"„Schön“, sagte sie – über die Straße.\n",
    };
    for (const auto& text : texts) {
        const bool latin1 = std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit <= 0xFF; });
        for (unsigned codePage : {1252u, 28591u}) {
            if (codePage == 28591 && !latin1) continue;  // curly quotes have no ISO-8859-1 form
            const ByteBlock bytes = Encode(text, codePage);
            SCOPED_TRACE(std::to_string(codePage) + ": " + std::string(bytes.begin(), bytes.end()));
            const unsigned detected = DetectCodePage(bytes);
            std::u16string decoded;
            bool hadBom = false;
            DecodeToUtf16(bytes, detected, decoded, hadBom);
            EXPECT_EQ(decoded, text);
        }
    }
}

// Decodes with ICU but detects every text as Western, as detectors have done with Shift_JIS.
class WesternDetector : public IcuEncodingService {
public:
    std::vector<DetectionCandidate> DetectCandidates(ByteView, std::size_t) override {
        return {{1252, 60, "windows-1252", "charset detector"}};
    }
};

TEST(SelectCodePage, WesternBecomesShiftJisOnlyWhereTheBytesReadSo) {
    WesternDetector detector;
    InstallEncodingService(&detector);
    const std::vector<DetectionCandidate> western = {{1252, 60, "windows-1252", "charset detector"}};
    struct WesternCase {
        const char* what;
        ByteBlock bytes;
        unsigned codePage;
    };
    const WesternCase cases[] = {
        {"kanji-only Shift_JIS", Encode(u"会議資料配布", 932), 932},
        {"Shift_JIS with kana", Encode(u"資料を配布します。", 932), 932},
        {"half-width katakana", Encode(u"ｺﾝﾋﾟｭｰﾀ ｼｽﾃﾑ ｶﾞｲﾄﾞ", 932), 932},
        {"German", Encode(u"Die Größe ändert sich.", 1252), 1252},
        {"curly quotes", Encode(u"It’s “done”.", 1252), 1252},
        {"lone accented capitals", Encode(u"Ärger über Öl", 1252), 1252},
        {"no byte above 7F", Bytes("plain"), 1252},
    };
    // Weak CJK guesses below the Western verdict count only where the bytes read so.
    const std::vector<DetectionCandidate> westernThenJapanese = {
        {1252, 65, "windows-1252", "charset detector"}, {51932, 10, "EUC-JP", "charset detector"}};
    EXPECT_EQ(SelectCodePage(westernThenJapanese, Encode(u"It’s “done”.", 1252)), 1252u);
    EXPECT_EQ(SelectCodePage(westernThenJapanese, Encode(u"図書館利用案内", 51932)), 51932u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SelectCodePage(western, c.bytes), c.codePage);
    }
    // Through detection as a whole: what only the detector judges keeps the rule.
    EXPECT_EQ(DetectCodePage(Encode(u"ｺﾝﾋﾟｭｰﾀ ｼｽﾃﾑ ｶﾞｲﾄﾞ", 932)), 932u);
    InstallEncodingService(nullptr);
}

TEST(DecideFromCharacterCosts, NeedsAnEncodingService) {
    InstallEncodingService(nullptr);
    EXPECT_FALSE(DecideFromCharacterCosts(Encode(u"我们今天去公园", 54936)));
}

TEST(CharacterCost, FollowsEachLanguage) {
    using enum TextLanguage;
    EXPECT_LT(CharacterCost(Japanese, u'の'), CharacterCost(SimplifiedChinese, u'の'));
    EXPECT_LT(CharacterCost(SimplifiedChinese, u'们'), CharacterCost(Japanese, u'们'));
    EXPECT_LT(CharacterCost(TraditionalChinese, u'們'), CharacterCost(SimplifiedChinese, u'們'));
    EXPECT_LT(CharacterCost(Korean, u'다'), CharacterCost(Japanese, u'다'));
    // Everyday kanji the documentation rarely uses still cost less than an unlisted ideograph.
    EXPECT_LT(CharacterCost(Japanese, u'駅'), UnlistedIdeographCost);
    // No listed character costs more than an unlisted one of its kind.
    for (TextLanguage language : {Japanese, SimplifiedChinese, TraditionalChinese, Korean}) {
        for (char32_t unit = 0x80; unit <= 0xFFFF; ++unit) {
            const int cost = CharacterCost(language, static_cast<char16_t>(unit));
            ASSERT_GT(cost, 0);
            ASSERT_LE(cost, UnlistedCharacterCost);
            if (unit >= 0x4E00 && unit <= 0x9FFF && language != Korean) {
                ASSERT_LE(cost, UnlistedIdeographCost);
            }
        }
    }
    EXPECT_EQ(CharacterCost(Japanese, u'\uE000'), UnlistedCharacterCost);  // private use
}

}  // namespace
}  // namespace kelvora
