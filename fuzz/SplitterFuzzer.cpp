// The sentence splitters, classic and natural, on arbitrary UTF-16, lone surrogates included. The
// first byte picks the splitter. The classic Japanese splitter only inserts line feeds: without
// them its result is its input. The natural splitters insert line feeds and drop only the spaces
// that separated two sentences: without line feeds and gaps their result is their input, and no
// line break of the input is lost.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "segment/EnglishSplitter.h"
#include "segment/JapaneseSplitter.h"
#include "segment/NaturalSplitter.h"
#include "segment/SegmentationSettings.h"

namespace {

// Whether output is input with line feeds inserted and nothing else changed.
bool OnlyLineFeedsInserted(const std::u16string& input, const std::u16string& output) {
    std::size_t j = 0;
    for (const char16_t unit : output) {
        if (j < input.size() && unit == input[j]) ++j;
        else if (unit != u'\n') return false;
    }
    return j == input.size();
}

// The units that are neither line feeds nor the gaps a natural splitter may replace by one.
std::u16string WithoutBreaksAndGaps(const std::u16string& text) {
    std::u16string kept;
    for (const char16_t unit : text) {
        if (unit != u'\n' && unit != u' ' && unit != u'\t' && unit != u'\u3000' && unit != u'\u00A0') kept += unit;
    }
    return kept;
}

std::size_t LineFeeds(const std::u16string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    static const bool ready = [] {
        fuzz::InstallSilentUserInterface();
        OverrideSegmentationDumpPath(fuzz::ScratchPath("segmentation.txt"));
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const std::u16string input = fuzz::BytesToUnits(data + 1, size - 1);
    std::u16string text = input;
    if (data[0] & 2) {
        (data[0] & 1) ? SplitJapaneseSentencesNaturally(text) : SplitEnglishSentencesNaturally(text);
        FUZZ_CHECK(WithoutBreaksAndGaps(text) == WithoutBreaksAndGaps(input));
        FUZZ_CHECK(LineFeeds(text) >= LineFeeds(input));
    } else if (data[0] & 1) {
        SplitJapaneseSentences(text);
        FUZZ_CHECK(OnlyLineFeedsInserted(input, text));
    } else {
        SplitEnglishSentences(text);
        (void)IsAllDigits(input);
        (void)IsAllUpper(input);
        (void)IsAllLower(input);
    }
    return 0;
}
