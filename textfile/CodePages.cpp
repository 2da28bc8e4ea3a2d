/*
 * Tests a code page number for membership in a fixed list, whose order does not matter.
 */
#include "textfile/CodePages.h"

#include <algorithm>
#include <array>

namespace kelvora {
namespace {

// Keep the size equal to the entries: spare elements would be zero, making CodePageNone accepted.
constexpr std::array<unsigned, 24> AcceptedCodePages = {
    // Japanese
    932, 51932, 20932, 50220, 50222, 50221, 10001,
    // Unicode
    1200, 1201, 65001, 65000,
    // Simplified Chinese
    51936, 54936, 936, 20936, 52936, 50227, 10008,
    // Traditional Chinese
    50950, 950, 20000, 20002, 50229, 10002,
};

}  // namespace

bool IsAcceptedCodePage(unsigned codePage) {
    // 51949 (EUC-KR) is unlisted, so it gives false.
    return std::find(AcceptedCodePages.begin(), AcceptedCodePages.end(), codePage) != AcceptedCodePages.end();
}

}  // namespace kelvora
