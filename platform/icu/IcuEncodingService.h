// EncodingService over ICU: the charset detector for candidates, ICU converters for conversion.
// Converters are chosen by Windows code page number (CodePageConverterName).
#pragma once

#include "textfile/EncodingService.h"

namespace kelvora {

class IcuEncodingService : public EncodingService {
public:
    std::vector<DetectionCandidate> DetectCandidates(ByteView bytes, std::size_t maxCount) override;
    std::optional<ByteBlock> Convert(ByteView bytes, unsigned fromCodePage, unsigned toCodePage) override;
};

// The ICU converter name for a code page; empty when neither ICU's tables nor its aliases have one.
std::string CodePageConverterName(unsigned codePage);
// The code page of a detector's encoding name; 0 when it has none.
unsigned CodePageOfDetectorName(std::string_view name);

// Installs one process-wide IcuEncodingService; front ends call this once at start-up.
void InstallIcuEncodingService();

}  // namespace kelvora
