// Code page detection and decoding on arbitrary bytes, with the ICU service installed. Bytes that
// are well-formed UTF-8 without a byte order mark and detected as UTF-8 must encode back to
// themselves from the decoded text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "textfile/CodePages.h"
#include "textfile/TextFile.h"

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(kelvora::ByteView bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead < 0x80) { ++i; continue; }
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else return false;
        if (i + length > bytes.size()) return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    fuzz::InstallSilentIcuServices();
    const ByteView bytes(data, size);
    std::vector<DetectionCandidate> candidates;
    const unsigned codePage = DetectCodePage(bytes, candidates);
    std::u16string text;
    bool hadBom = false;
    const std::size_t appended = DecodeToUtf16(bytes, codePage, text, hadBom);
    FUZZ_CHECK(appended == 2 * text.size());
    const bool startsWithUtf8Mark = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    if (codePage == CodePageUtf8 && !startsWithUtf8Mark && IsWellFormedUtf8(bytes)) {
        FUZZ_CHECK(!hadBom);
        const ByteBlock encoded = ConvertCodePage(Utf16ToLittleEndianBytes(text), CodePageUtf16Le, CodePageUtf8);
        FUZZ_CHECK(encoded.size() == size);
        FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), data));
    }
    return 0;
}
