// Both sentence splitters on arbitrary UTF-16, lone surrogates included. The first byte picks the
// splitter. The Japanese splitter only inserts line feeds: without them its result is its input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "segment/EnglishSplitter.h"
#include "segment/JapaneseSplitter.h"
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
    if (data[0] & 1) {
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
