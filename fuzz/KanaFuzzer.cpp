// Kana to romaji on arbitrary UTF-16: only lower-case ASCII letters come out, and a text without
// hiragana gives nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "util/KanaToRomaji.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    const std::u16string text = fuzz::BytesToUnits(data, size);
    const std::u16string romaji = KanaToRomaji(text);
    FUZZ_CHECK(std::all_of(romaji.begin(), romaji.end(), [](char16_t c) { return c >= u'a' && c <= u'z'; }));
    const bool anyHiragana =
        std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x3041 && c <= 0x309F; }) ||
        std::find(text.begin(), text.end(), u'ー') != text.end();
    if (!anyHiragana) FUZZ_CHECK(romaji.empty());
    return 0;
}
