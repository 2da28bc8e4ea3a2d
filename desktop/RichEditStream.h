// Handing a UTF-16 text to a text control in pieces, as a control that reads its content through a
// callback asks for it: each call fills a byte buffer with as many whole code units as fit. The
// window system's adapter runs the loop into its own control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvora {

// The part of the text still to hand out. Not owning: the text must outlive the stream.
struct StreamSource {
    const char16_t* next = nullptr;
    std::size_t remaining = 0;  // code units
};

// Copies min(remaining, bufferSize / 2) code units into buffer as native-order UTF-16, advances the
// source and reports the bytes written (0 at the end of the text). An odd buffer size leaves its
// last byte unused; a buffer under two bytes takes nothing. Always returns 0, meaning "no error".
int RichEditStreamSource(StreamSource& source, std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t& written);

// Runs RichEditStreamSource over text with a buffer of bufferSize bytes until it reports 0 bytes,
// as the control does, and returns the text put back together. calls (when given) receives the
// number of calls that handed out data.
std::u16string StreamThroughBuffer(std::u16string_view text, std::int32_t bufferSize, std::size_t* calls = nullptr);

}  // namespace kelvora
