/*
 * Hands a UTF-16 text out through a byte buffer, piece by piece. StreamThroughBuffer plays the
 * control's part: it calls RichEditStreamSource until a call writes nothing and joins the pieces.
 * The position between calls lives only in the StreamSource, so a source serves one pass.
 */
#include "desktop/RichEditStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kelvora {

int RichEditStreamSource(StreamSource& source, std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t& written) {
    written = 0;
    if (source.remaining == 0 || bufferSize < 2) return 0;
    // Whole units only: with 5 units left and a 7-byte buffer, 3 units (6 bytes) go out and 2 wait
    // for the next call.
    const std::size_t units = std::min(source.remaining, static_cast<std::size_t>(bufferSize) / 2);
    std::memcpy(buffer, source.next, units * sizeof(char16_t));
    source.next += units;
    source.remaining -= units;
    written = static_cast<std::int32_t>(units * sizeof(char16_t));
    return 0;
}

std::u16string StreamThroughBuffer(std::u16string_view text, std::int32_t bufferSize, std::size_t* calls) {
    StreamSource source{text.data(), text.size()};
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(bufferSize, 0)));
    std::u16string result;
    std::size_t count = 0;
    for (;;) {
        std::int32_t written = 0;
        RichEditStreamSource(source, buffer.data(), bufferSize, written);
        // A buffer under two bytes also ends the loop here, giving an empty result for any text.
        if (written == 0) break;
        ++count;
        const std::size_t at = result.size();
        result.resize(at + static_cast<std::size_t>(written) / 2);
        std::memcpy(result.data() + at, buffer.data(), static_cast<std::size_t>(written));
    }
    if (calls) *calls = count;
    return result;
}

}  // namespace kelvora
