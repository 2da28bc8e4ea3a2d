// The byte-pattern and character-cost evidence and the Japanese sniffer on arbitrary bytes. The
// sniffer's answer is one of its five code pages, its scores never exceed the bytes, and its
// seven-bit test agrees with a plain scan.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "textfile/CodePages.h"
#include "textfile/EncodingEvidence.h"
#include "textfile/JapaneseEncodingSniffer.h"

// Puts the same bytes through each detector in turn. Calls cast to void have no result to compare;
// they only have to finish.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    fuzz::InstallSilentIcuServices();
    const ByteView bytes(data, size);

    // No verdict is a valid answer and passes; a verdict that is given must name a code page.
    if (const auto verdict = DecideFromBytePatterns(bytes)) FUZZ_CHECK(verdict->codePage != CodePageNone);
    if (const auto verdict = DecideFromCharacterCosts(bytes)) FUZZ_CHECK(verdict->codePage != CodePageNone);
    static constexpr unsigned detectorPages[] = {0, CodePageWestern, CodePageShiftJis, CodePageEucJp, CodePageGb18030,
                                                 CodePageBig5, CodePageEucKr, CodePageUtf8, CodePageUtf16Le};
    // The first byte picks the page and still stays part of the tested bytes: 11 % 9 = 2 selects
    // CodePageShiftJis. The size test keeps data[0] from being read on empty input.
    const unsigned detectorPage = size > 0 ? detectorPages[data[0] % std::size(detectorPages)] : 0;
    if (const auto verdict = DecideJapaneseWithoutKana(bytes, detectorPage))
        FUZZ_CHECK(verdict->codePage == CodePageShiftJis || verdict->codePage == CodePageEucJp);
    (void)ShiftJisReadingIsPlausible(bytes);
    (void)ReadsPlausiblyAs(bytes, detectorPage);
    if (const auto order = Utf16ByteOrder(bytes)) FUZZ_CHECK(*order == CodePageUtf16Le || *order == CodePageUtf16Be);

    JapaneseEncodingSniffer sniffer;
    const unsigned japanese = sniffer.DetectJapaneseEncoding(bytes);
    // The name lookup stands in for a list of the permitted answers.
    FUZZ_CHECK(!JapaneseEncodingName(japanese).empty());
    // True for empty input as well, so IsSevenBit must also accept an empty view.
    const bool sevenBit = std::all_of(data, data + size, [](std::uint8_t b) { return b <= 0x7F; });
    FUZZ_CHECK(JapaneseEncodingSniffer::IsSevenBit(bytes) == sevenBit);
    (void)JapaneseEncodingSniffer::HasJisEscapes(bytes);
    // Shared upper bound of the three scores below; with empty input each must be exactly 0.
    const auto total = static_cast<std::int64_t>(size);
    (void)sniffer.CheckShiftJis(bytes);
    // The sniffer has already run a detection, so a score carried over from it instead of started
    // afresh could break this bound.
    FUZZ_CHECK(sniffer.ShiftJisScore() >= 0 && sniffer.ShiftJisScore() <= total);
    (void)sniffer.CheckEucJp(bytes);
    FUZZ_CHECK(sniffer.EucJpScore() >= 0 && sniffer.EucJpScore() <= total);
    (void)sniffer.CheckUtf8(bytes);
    FUZZ_CHECK(sniffer.Utf8Score() >= 0 && sniffer.Utf8Score() <= total);
    (void)IsMostlyAscii(fuzz::BytesToUnits(data, size));
    return 0;
}
