// Code page detection and conversion, as the text-file layer asks for them.
// The platform layer implements this (over ICU); tests plug in fakes to reach the failure paths.
// With no service installed, detection yields code page 0 and conversion yields nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "textfile/Bytes.h"

namespace kelvora {

struct DetectionCandidate {
    unsigned codePage = 0;   // 0 when the detector's name has no code page number
    int confidence = 0;      // 0..100, as the detector rates it
    std::string name;        // the detector's own name for the encoding
    std::string evidence;    // what put the candidate in the list, in words
};

class EncodingService {
public:
    virtual ~EncodingService() = default;

    // Candidates, most likely first, at most maxCount; empty when detection fails.
    virtual std::vector<DetectionCandidate> DetectCandidates(ByteView bytes, std::size_t maxCount) = 0;

    // The bytes converted from one code page to another, in one call for the whole input;
    // nullopt when either code page is unknown or the conversion cannot be made.
    virtual std::optional<ByteBlock> Convert(ByteView bytes, unsigned fromCodePage, unsigned toCodePage) = 0;
};

// The service used by the text-file operations; nullptr when none is installed.
EncodingService* CurrentEncodingService();
// Installs a service (not owned; it must outlive its use). Pass nullptr to remove it.
void InstallEncodingService(EncodingService* service);

}  // namespace kelvora
