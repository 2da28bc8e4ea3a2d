// Code page numbers: encodings are named by Windows code page numbers throughout the system.
// This header is the one place that defines them.
#pragma once

namespace kelvora {

inline constexpr unsigned CodePageNone = 0;          // cancelled read, or no language service
inline constexpr unsigned CodePageUtf16Le = 1200;    // every string in memory; result files
inline constexpr unsigned CodePageUtf16Be = 1201;
inline constexpr unsigned CodePageUtf8 = 65001;
inline constexpr unsigned CodePageUtf7 = 65000;
inline constexpr unsigned CodePageUndetected = 50001; // "no byte order mark": still to be detected
inline constexpr unsigned CodePageWestern = 1252;    // never accepted from detection
inline constexpr unsigned CodePageShiftJis = 932;    // used in place of 1252
inline constexpr unsigned CodePageEucJp = 51932;
inline constexpr unsigned CodePageIso2022Jp = 50220;
inline constexpr unsigned CodePageUsAscii = 20127;
inline constexpr unsigned CodePageGb18030 = 54936;
inline constexpr unsigned CodePageBig5 = 950;
inline constexpr unsigned CodePageEucKr = 51949;

// Code pages that detection accepts from the detector's candidates.
bool IsAcceptedCodePage(unsigned codePage);

}  // namespace kelvora
