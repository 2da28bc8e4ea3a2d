#include "textfile/EncodingEvidence.h"

#include <unicode/utf8.h>

#include <algorithm>

#include "textfile/CharacterCosts.h"
#include "textfile/CodePages.h"
#include "textfile/EncodingService.h"
#include "textfile/JapaneseEncodingSniffer.h"

namespace kelvora {
namespace {

enum class UnitClass { Telling, Plausible, Implausible };

// How a UTF-16 code unit reads in Japanese, English or mixed text. "Telling" units are common in
// such text and rare when other bytes are misread as UTF-16: ASCII, the kana and CJK punctuation
// block, full-width forms. Shift_JIS misread as UTF-16BE gives plausible ideographs but no kana;
// EUC-JP and UTF-8 misread give Yi syllables and private-use units.
UnitClass ClassifyUnit(char16_t unit) {
    if ((unit >= 0x20 && unit <= 0x7E) || unit == u'\t' || unit == u'\n' || unit == u'\r') return UnitClass::Telling;
    if (unit >= 0x3000 && unit <= 0x30FF) return UnitClass::Telling;
    if (unit >= 0xFF01 && unit <= 0xFF9F) return UnitClass::Telling;
    const bool plausible = unit == u'\f' || (unit >= 0xA0 && unit <= 0x24F) ||  // Latin
                           (unit >= 0x370 && unit <= 0x4FF) ||                  // Greek, Cyrillic
                           (unit >= 0x2000 && unit <= 0x2BFF) ||                // punctuation, symbols
                           (unit >= 0x3100 && unit <= 0x9FFF) ||                // CJK
                           (unit >= 0xAC00 && unit <= 0xD7A3) ||                // Hangul
                           (unit >= 0xD800 && unit <= 0xDFFF) ||                // surrogates: checked as pairs
                           (unit >= 0xF900 && unit <= 0xFAFF) || (unit >= 0xFFA0 && unit <= 0xFFEF);
    return plausible ? UnitClass::Plausible : UnitClass::Implausible;
}

struct UnitTally {
    std::size_t telling = 0;
    std::size_t implausible = 0;
    std::size_t unpaired = 0;  // surrogates out of their pair
    std::size_t units = 0;
};

// Stops early once more units are implausible than ReadsAsUtf16Text allows: most 8-bit text fails
// within its first few dozen units.
UnitTally TallyUnits(ByteView bytes, bool bigEndian) {
    UnitTally tally;
    tally.units = bytes.size() / 2;
    const std::size_t allowedImplausible = tally.units / 50;
    bool expectTrail = false;
    for (std::size_t i = 0; i + 1 < bytes.size() && tally.implausible <= allowedImplausible; i += 2) {
        const auto unit = static_cast<char16_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
        const bool lead = unit >= 0xD800 && unit <= 0xDBFF;
        const bool trail = unit >= 0xDC00 && unit <= 0xDFFF;
        // A surrogate out of its pair is rare in text, but a few occur (a character cut in two by
        // an editor or a truncating tool); misread 8-bit text makes them by the dozen.
        if ((trail && !expectTrail) || (expectTrail && !trail)) ++tally.unpaired;
        expectTrail = lead;
        switch (ClassifyUnit(unit)) {
            case UnitClass::Telling: ++tally.telling; break;
            case UnitClass::Implausible: ++tally.implausible; break;
            case UnitClass::Plausible: break;
        }
    }
    return tally;
}

bool ReadsAsUtf16Text(const UnitTally& tally) {
    // At least 8 units; a quarter telling; at most one implausible unit in 50; one unpaired
    // surrogate, and one more in every 64 units.
    return tally.units >= 8 && tally.telling * 4 >= tally.units && tally.implausible * 50 <= tally.units &&
           tally.unpaired <= 1 + tally.units / 64;
}

enum class Utf8Reading { NotUtf8, Decisive, SingleOddPair };

// Whether the bytes are well-formed UTF-8 beyond doubt: a sequence of three or four bytes, at least
// two sequences, or one two-byte sequence that makes a Latin, Greek or Cyrillic letter. A lone other
// two-byte sequence (EUC-JP 文, CA B8, reads as U+02B8) is as likely a Japanese double-byte
// character. A sequence cut off by the end of the bytes is allowed: the detection window may end
// inside a character.
Utf8Reading ReadAsUtf8(ByteView bytes) {
    const auto length = static_cast<int32_t>(bytes.size());
    int twoByteSequences = 0;
    bool longSequence = false;
    bool commonLetter = false;
    auto verdict = [&] {
        if (longSequence || twoByteSequences >= 2 || commonLetter) return Utf8Reading::Decisive;
        return twoByteSequences == 1 ? Utf8Reading::SingleOddPair : Utf8Reading::NotUtf8;
    };
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes.data(), i, length, c);
        if (c < 0) {
            const int32_t needed = U8_COUNT_TRAIL_BYTES(bytes[static_cast<std::size_t>(start)]);
            const bool cutOff = needed > 0 && start + needed >= length && i == length;
            return cutOff ? verdict() : Utf8Reading::NotUtf8;
        }
        if (c > 0x7FF) {
            longSequence = true;
        } else if (c > 0x7F) {
            ++twoByteSequences;
            commonLetter = commonLetter || (c >= 0xA0 && c <= 0x17F) || (c >= 0x370 && c <= 0x52F);
        }
    }
    return verdict();
}

struct KanaTally {
    std::size_t kana = 0;
    std::size_t pairs = 0;
};

// Kana in Shift_JIS: hiragana 82 9F-F1, katakana 83 40-96.
KanaTally CountShiftJisKana(ByteView bytes) {
    KanaTally tally;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const std::uint8_t lead = bytes[i];
        if (lead <= 0x7F || (lead >= 0xA1 && lead <= 0xDF)) continue;
        const std::uint8_t trail = bytes[i + 1];
        ++tally.pairs;
        if ((lead == 0x82 && trail >= 0x9F && trail <= 0xF1) || (lead == 0x83 && trail >= 0x40 && trail <= 0x96)) {
            ++tally.kana;
        }
        ++i;
    }
    return tally;
}

// Kana in EUC-JP: hiragana A4 A1-F3, katakana A5 A1-F6.
KanaTally CountEucJpKana(ByteView bytes) {
    KanaTally tally;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const std::uint8_t lead = bytes[i];
        if (lead <= 0x7F) continue;
        const std::uint8_t trail = bytes[i + 1];
        ++tally.pairs;
        if ((lead == 0xA4 && trail >= 0xA1 && trail <= 0xF3) || (lead == 0xA5 && trail >= 0xA1 && trail <= 0xF6)) {
            ++tally.kana;
        }
        if (lead == 0x8F && i + 2 < bytes.size()) ++i;  // three-byte JIS X 0212 character
        ++i;
    }
    return tally;
}

// Japanese prose has kana in most sentences; Chinese and Korean text almost never has these pairs.
bool HasKana(const KanaTally& tally) { return tally.kana > 0 && tally.kana * 10 >= tally.pairs; }

// Answers of the detector that byte pairs without kana must not overrule: they fit Chinese, Korean
// and Unicode text as well as Japanese.
bool IsNonJapaneseMultiByte(unsigned codePage) {
    switch (codePage) {
        case 936: case 54936: case 20936: case 51936: case 52936: case 50227: case 50229:
        case 950: case 949: case 51949: case 50225:
        case 1200: case 1201: case 12000: case 12001: case 65001: case 65000:
            return true;
        default:
            return false;
    }
}

EncodingVerdict Verdict(unsigned codePage, std::string evidence) {
    std::string name(JapaneseEncodingName(codePage));
    if (codePage == CodePageUtf16Le) name = "UTF-16LE";
    if (codePage == CodePageUtf16Be) name = "UTF-16BE";
    if (codePage == CodePageGb18030) name = "GB18030";
    if (codePage == CodePageBig5) name = "Big5";
    return {codePage, name, std::move(evidence)};
}

struct Reading {
    unsigned codePage;
    TextLanguage language;
};

constexpr Reading DoubleByteReadings[] = {
    {CodePageShiftJis, TextLanguage::Japanese},           {CodePageEucJp, TextLanguage::Japanese},
    {CodePageGb18030, TextLanguage::SimplifiedChinese},   {CodePageBig5, TextLanguage::TraditionalChinese},
    {CodePageEucKr, TextLanguage::Korean},
};

// A decision needs at least this many characters outside ASCII in the winning reading, a winner
// that costs at most MaxAverageCost bits a character (misread bytes give rare and unlisted
// characters, about 16 bits each), and a lead of MinCostLead bits over every other reading.
constexpr std::size_t MinCharacters = 2;
constexpr std::size_t MaxAverageCost = 14;
constexpr std::size_t MinCostLead = 8;

// Double-byte readings are tried on this many bytes first; the whole window only when they do not
// decide, since a few hundred characters settle almost every text.
constexpr std::size_t FirstCostWindow = 1024;

struct ReadingCost {
    const Reading* reading = nullptr;
    std::size_t cost = 0;
    std::size_t characters = 0;
};

// The cost of the bytes read in one encoding; nullopt when they are not valid in it. A character
// cut off by the end of the bytes is allowed, as the detection window may end inside one.
std::optional<ReadingCost> CostOfReading(EncodingService& service, ByteView bytes, const Reading& reading) {
    const auto converted = service.Convert(bytes, reading.codePage, CodePageUtf16Le);
    if (!converted) return std::nullopt;
    ReadingCost result{&reading};
    const std::size_t units = converted->size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const auto unit = static_cast<char16_t>((*converted)[2 * i] | ((*converted)[2 * i + 1] << 8));
        if (unit < 0x80) {
            // The converters substitute U+001A for some invalid bytes, and no text holds it.
            if (unit == 0x1A && i + 1 < units) return std::nullopt;
            continue;
        }
        const bool invalid = unit == 0xFFFD || unit <= 0x9F;  // C1 controls are misread bytes too
        if (invalid) {
            if (i + 1 < units) return std::nullopt;
            continue;
        }
        // A pair of surrogates is one character (of the rarest kind) that the reading made.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) ++i;
        result.cost += static_cast<std::size_t>(CharacterCost(reading.language, unit));
        ++result.characters;
    }
    return result;
}

// The reading that is clearly the text as written, if one is.
std::optional<ReadingCost> ClearlyCheapestReading(EncodingService& service, ByteView bytes) {
    std::optional<ReadingCost> best;
    std::optional<std::size_t> runnerUpCost;
    for (const auto& reading : DoubleByteReadings) {
        const auto cost = CostOfReading(service, bytes, reading);
        if (!cost) continue;
        if (!best || cost->cost < best->cost) {
            if (best) runnerUpCost = best->cost;
            best = cost;
        } else if (!runnerUpCost || cost->cost < *runnerUpCost) {
            runnerUpCost = cost->cost;
        }
    }
    if (!best || best->characters < MinCharacters || best->cost > MaxAverageCost * best->characters) return std::nullopt;
    if (runnerUpCost && *runnerUpCost < best->cost + MinCostLead) return std::nullopt;
    return best;
}

// Valid in the reading's code page and made of characters common in its language.
bool ReadsAsCommonText(ByteView bytes, const Reading& reading) {
    EncodingService* service = CurrentEncodingService();
    if (!service) return true;  // nothing to read the characters with
    const auto cost = CostOfReading(*service, bytes, reading);
    return cost && cost->characters > 0 && cost->cost <= MaxAverageCost * cost->characters;
}

bool ReadsAsCommonJapanese(ByteView bytes, unsigned codePage) {
    EncodingService* service = CurrentEncodingService();
    if (!service) return true;  // nothing to read the characters with: the byte patterns decide alone
    const Reading reading{codePage, TextLanguage::Japanese};
    const auto cost = CostOfReading(*service, bytes, reading);
    if (!cost || cost->cost > MaxAverageCost * cost->characters) return false;
    // Korean hangul read as EUC-JP are common kanji too, but far less common than as hangul.
    for (const auto& other : DoubleByteReadings) {
        if (other.language == TextLanguage::Japanese) continue;
        const auto otherCost = CostOfReading(*service, bytes, other);
        if (otherCost && otherCost->cost + MinCostLead <= cost->cost) return false;
    }
    return true;
}

}  // namespace

bool ShiftJisReadingIsPlausible(ByteView bytes) {
    JapaneseEncodingSniffer sniffer;
    if (!sniffer.CheckShiftJis(bytes)) return false;
    // Only Japanese against Western is in question here: how the bytes read in Chinese or Korean
    // does not matter.
    if (sniffer.ShiftJisScore() > 0) return ReadsAsCommonText(bytes, {CodePageShiftJis, TextLanguage::Japanese});
    // No double-byte pair: every byte above 7F is a half-width katakana (A1-DF). Katakana come in
    // words, so most of them stand next to another; accented capitals (also in A1-DF) stand alone.
    std::size_t high = 0;
    std::size_t inRuns = 0;
    auto isHigh = [&](std::size_t i) { return i < bytes.size() && bytes[i] > 0x7F; };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!isHigh(i)) continue;
        ++high;
        if ((i > 0 && isHigh(i - 1)) || isHigh(i + 1)) ++inRuns;
    }
    return high > 0 && inRuns * 4 >= high * 3;
}

bool ReadsPlausiblyAs(ByteView bytes, unsigned codePage) {
    switch (codePage) {
        case CodePageShiftJis: return ShiftJisReadingIsPlausible(bytes);
        case CodePageEucJp: case 20932:
            return JapaneseEncodingSniffer().CheckEucJp(bytes) && ReadsAsCommonText(bytes, {codePage, TextLanguage::Japanese});
        case CodePageGb18030: case 936: case 20936: case 51936:
            return ReadsAsCommonText(bytes, {codePage, TextLanguage::SimplifiedChinese});
        case CodePageBig5: return ReadsAsCommonText(bytes, {codePage, TextLanguage::TraditionalChinese});
        default: return true;
    }
}

std::optional<unsigned> Utf16ByteOrder(ByteView bytes) {
    const UnitTally little = TallyUnits(bytes, false);
    const UnitTally big = TallyUnits(bytes, true);
    const bool littleReads = ReadsAsUtf16Text(little);
    const bool bigReads = ReadsAsUtf16Text(big);
    if (littleReads && (!bigReads || little.telling > big.telling)) return CodePageUtf16Le;
    if (bigReads) return CodePageUtf16Be;
    return std::nullopt;
}

std::optional<EncodingVerdict> DecideFromBytePatterns(ByteView bytes) {
    if (bytes.empty()) return std::nullopt;
    if (JapaneseEncodingSniffer::HasJisEscapes(bytes)) return Verdict(CodePageIso2022Jp, "ISO-2022-JP escape sequences");
    if (auto order = Utf16ByteOrder(bytes)) {
        return Verdict(*order, *order == CodePageUtf16Le ? "UTF-16 little-endian unit pattern"
                                                         : "UTF-16 big-endian unit pattern");
    }
    if (JapaneseEncodingSniffer::IsSevenBit(bytes)) {
        // Other 7-bit encodings announce themselves with escape sequences, and control bytes are
        // more likely UTF-16 too short for its pattern to show (hiragana units are 7-bit bytes, and
        // "。" is 02 30): leave both to the detector. Layout controls and the DOS end-of-file mark
        // occur in plain text.
        for (auto byte : bytes) {
            const bool plainControl = (byte >= '\t' && byte <= '\r') || byte == 0x1A;
            if (byte < 0x20 && !plainControl) return std::nullopt;
        }
        // Plain ASCII reads the same in UTF-8, which also keeps any later non-ASCII UTF-8 intact.
        return Verdict(CodePageUtf8, "7-bit text without escape sequences");
    }
    const Utf8Reading utf8 = ReadAsUtf8(bytes);
    if (utf8 == Utf8Reading::Decisive) return Verdict(CodePageUtf8, "well-formed UTF-8 sequences");

    JapaneseEncodingSniffer sniffer;
    const bool shiftJisFits = sniffer.CheckShiftJis(bytes);
    const bool eucJpFits = sniffer.CheckEucJp(bytes);
    const KanaTally shiftJisKana = shiftJisFits ? CountShiftJisKana(bytes) : KanaTally{};
    const KanaTally eucJpKana = eucJpFits ? CountEucJpKana(bytes) : KanaTally{};
    std::optional<EncodingVerdict> kanaVerdict;
    if (HasKana(eucJpKana) && eucJpKana.kana >= shiftJisKana.kana) {
        kanaVerdict = Verdict(CodePageEucJp, "EUC-JP byte pairs with kana");
    } else if (HasKana(shiftJisKana)) {
        kanaVerdict = Verdict(CodePageShiftJis, "Shift_JIS byte pairs with kana");
    }
    if (kanaVerdict) {
        // One or two "kana" can be common hanzi of Big5 (rows A4 and A5 hold both): when the
        // characters clearly read as Chinese, they are.
        const std::size_t kana = std::max(eucJpKana.kana, shiftJisKana.kana);
        if (kana < 3) {
            auto byCost = DecideFromCharacterCosts(bytes);
            if (byCost && byCost->codePage != CodePageShiftJis && byCost->codePage != CodePageEucJp) return byCost;
        }
        return kanaVerdict;
    }
    // One double-byte character that UTF-8 would read as a rare sign: Japanese, when it fits.
    if (utf8 == Utf8Reading::SingleOddPair) return DecideJapaneseWithoutKana(bytes, CodePageNone);
    return std::nullopt;
}

std::optional<EncodingVerdict> DecideFromCharacterCosts(ByteView bytes) {
    EncodingService* service = CurrentEncodingService();
    if (!service || bytes.empty()) return std::nullopt;
    std::optional<ReadingCost> winner;
    if (bytes.size() > FirstCostWindow) winner = ClearlyCheapestReading(*service, bytes.first(FirstCostWindow));
    if (!winner) winner = ClearlyCheapestReading(*service, bytes);
    if (!winner) return std::nullopt;
    const unsigned codePage = winner->reading->codePage;
    switch (winner->reading->language) {
        case TextLanguage::Japanese: return Verdict(codePage, "characters common in Japanese");
        case TextLanguage::SimplifiedChinese: return Verdict(codePage, "characters common in Simplified Chinese");
        case TextLanguage::TraditionalChinese: return Verdict(codePage, "characters common in Traditional Chinese");
        case TextLanguage::Korean: break;  // EUC-KR is not accepted: the detector's list decides what is read
    }
    return std::nullopt;
}

std::optional<EncodingVerdict> DecideJapaneseWithoutKana(ByteView bytes, unsigned detectorCodePage) {
    if (IsNonJapaneseMultiByte(detectorCodePage)) return std::nullopt;
    JapaneseEncodingSniffer sniffer;
    const bool shiftJisFits = sniffer.CheckShiftJis(bytes);
    const bool eucJpFits = sniffer.CheckEucJp(bytes);
    std::optional<EncodingVerdict> verdict;
    if (eucJpFits && (!shiftJisFits || sniffer.EucJpScore() > sniffer.ShiftJisScore())) {
        verdict = Verdict(CodePageEucJp, "EUC-JP byte pairs");
    } else if (shiftJisFits && sniffer.ShiftJisScore() > 0) {
        verdict = Verdict(CodePageShiftJis, "Shift_JIS byte pairs");
    }
    // Western text fits too now and then ("é" and a letter make a Shift_JIS pair); it then reads as
    // rare kanji, which Japanese text seldom is.
    if (verdict && !ReadsAsCommonJapanese(bytes, verdict->codePage)) return std::nullopt;
    return verdict;
}

}  // namespace kelvora
