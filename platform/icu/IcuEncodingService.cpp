#include "platform/icu/IcuEncodingService.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

namespace kelvora {
namespace {

struct NamedCodePage {
    unsigned codePage;
    const char* converter;
};

// Code pages whose ICU name is not simply "windows-N": checked by opening each converter.
constexpr NamedCodePage ConverterNames[] = {
    {932, "windows-932"},  {51932, "EUC-JP"},     {20932, "EUC-JP"},      {50220, "ISO-2022-JP"},
    {50221, "ISO-2022-JP-1"}, {50222, "JIS7"},    {1200, "UTF-16LE"},     {1201, "UTF-16BE"},
    {65001, "UTF-8"},      {65000, "UTF-7"},      {51936, "EUC-CN"},      {54936, "GB18030"},
    {936, "windows-936"},  {20936, "GB2312"},     {52936, "HZ"},          {50227, "ISO-2022-CN"},
    {50229, "ISO-2022-CN-EXT"}, {950, "windows-950"}, {20127, "US-ASCII"}, {949, "windows-949"},
    {51949, "EUC-KR"},     {50225, "ISO-2022-KR"}, {20866, "KOI8-R"},     {21866, "KOI8-U"},
    {12000, "UTF-32LE"},   {12001, "UTF-32BE"},   {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},  {28605, "ISO-8859-15"},
};

// Detector names that are not converter names of a listed code page.
constexpr NamedCodePage DetectorNames[] = {
    {932, "Shift_JIS"},   {51932, "EUC-JP"},     {50220, "ISO-2022-JP"}, {65001, "UTF-8"},
    {1200, "UTF-16LE"},   {1201, "UTF-16BE"},    {12000, "UTF-32LE"},    {12001, "UTF-32BE"},
    {54936, "GB18030"},   {950, "Big5"},         {50227, "ISO-2022-CN"}, {51949, "EUC-KR"},
    {50225, "ISO-2022-KR"}, {20866, "KOI8-R"},
    // Windows reads ISO-8859-1 text as its Western code page; so does detection here.
    {1252, "ISO-8859-1"},
};

// The detector's UTF-16 and UTF-32 recognisers start every input at this confidence and keep it
// when they find no evidence (no mark, no pattern of zero bytes): such a candidate is noise.
constexpr int NoEvidenceConfidence = 10;

bool IsWideUnicodeCodePage(unsigned codePage) {
    return codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

ConverterHandle OpenConverter(unsigned codePage) {
    const std::string name = CodePageConverterName(codePage);
    if (name.empty()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) return nullptr;
    return converter;
}

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

}  // namespace

std::string CodePageConverterName(unsigned codePage) {
    for (const auto& entry : ConverterNames) {
        if (entry.codePage == codePage) return entry.converter;
    }
    if (codePage >= 1250 && codePage <= 1258) return "windows-" + std::to_string(codePage);
    return {};
}

unsigned CodePageOfDetectorName(std::string_view name) {
    for (const auto& entry : DetectorNames) {
        if (name == entry.converter) return entry.codePage;
    }
    if (name.rfind("windows-125", 0) == 0 && name.size() == 12) return static_cast<unsigned>(std::stoul(std::string(name.substr(8))));
    if (name.rfind("ISO-8859-", 0) == 0) {
        const unsigned part = static_cast<unsigned>(std::stoul(std::string(name.substr(9))));
        return 28590 + part;
    }
    return 0;
}

std::vector<DetectionCandidate> IcuEncodingService::DetectCandidates(ByteView bytes, std::size_t maxCount) {
    std::vector<DetectionCandidate> candidates;
    if (bytes.empty() || maxCount == 0) return candidates;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status)) return candidates;
    ucsdet_setText(detector.get(), reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status) || !matches) return candidates;
    for (int32_t i = 0; i < count && candidates.size() < maxCount; ++i) {
        UErrorCode matchStatus = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &matchStatus);
        const int confidence = ucsdet_getConfidence(matches[i], &matchStatus);
        if (U_FAILURE(matchStatus) || !name) continue;
        DetectionCandidate candidate{CodePageOfDetectorName(name), confidence, name,
                                     "charset detector, confidence " + std::to_string(confidence)};
        if (IsWideUnicodeCodePage(candidate.codePage) && confidence <= NoEvidenceConfidence) continue;
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

std::optional<ByteBlock> IcuEncodingService::Convert(ByteView bytes, unsigned fromCodePage, unsigned toCodePage) {
    // ASCII read as UTF-8 is each byte widened: the common case of a search over English text,
    // and several times faster than the converter.
    if (fromCodePage == 65001 && toCodePage == 1200 && std::endian::native == std::endian::little &&
        std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte < 0x80; })) {
        ByteBlock out(bytes.size() * 2);
        for (std::size_t i = 0; i < bytes.size(); ++i) out[2 * i] = bytes[i];
        return out;
    }
    ConverterHandle from = OpenConverter(fromCodePage);
    ConverterHandle to = OpenConverter(toCodePage);
    if (!from || !to) return std::nullopt;
    if (bytes.empty()) return ByteBlock{};
    // Characters the target cannot hold become its closest fallback or "?", as Windows writes them.
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFallback(to.get(), true);
    ucnv_setSubstChars(to.get(), "?", 1, &status);
    status = U_ZERO_ERROR;

    // ICU counts in 32 bits; larger inputs are refused rather than cut short.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX) / 2) return std::nullopt;
    const char* source = reinterpret_cast<const char*>(bytes.data());
    const auto sourceLength = static_cast<int32_t>(bytes.size());
    // Through UTF-16 with the two configured converters. Decoding first tries a buffer of one unit a
    // byte, which holds the text of every usual encoding, and sizes it exactly only when it is too
    // small: a size query first would decode everything twice.
    std::u16string middle(bytes.size() + 1, u'\0');
    int32_t units = ucnv_toUChars(from.get(), middle.data(), static_cast<int32_t>(middle.size()), source,
                                  sourceLength, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        middle.assign(static_cast<std::size_t>(units), u'\0');
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(from.get());
        units = ucnv_toUChars(from.get(), middle.data(), units, source, sourceLength, &status);
    }
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
    middle.resize(static_cast<std::size_t>(units));
    if (toCodePage == 1200) {
        ByteBlock out(middle.size() * 2);
        if constexpr (std::endian::native == std::endian::little) {
            if (!middle.empty()) std::memcpy(out.data(), middle.data(), out.size());
            return out;
        }
        for (std::size_t i = 0; i < middle.size(); ++i) {
            out[2 * i] = static_cast<std::uint8_t>(middle[i] & 0xFF);
            out[2 * i + 1] = static_cast<std::uint8_t>(middle[i] >> 8);
        }
        return out;
    }
    status = U_ZERO_ERROR;
    int32_t outSize = ucnv_fromUChars(to.get(), nullptr, 0, middle.data(), units, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    ByteBlock out(static_cast<std::size_t>(outSize));
    status = U_ZERO_ERROR;
    ucnv_fromUChars(to.get(), reinterpret_cast<char*>(out.data()), outSize, middle.data(), units, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
    return out;
}

void InstallIcuEncodingService() {
    static IcuEncodingService service;
    InstallEncodingService(&service);
}

}  // namespace kelvora
