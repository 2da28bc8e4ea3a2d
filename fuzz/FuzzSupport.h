// Helpers shared by the fuzz targets: turning the fuzzer's bytes into the inputs of the code under
// test, a check that stops the run with a message when an invariant breaks, scratch files that
// belong to this process, and a user interface that keeps messages off the terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "base/UserInterface.h"
#include "platform/icu/IcuEncodingService.h"
#include "textfile/Bytes.h"

namespace kelvora::fuzz {

// Aborts (which libFuzzer reports as a crash and saves the input) when an invariant is broken.
#define FUZZ_CHECK(condition)                                                                        \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);   \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)

// The bytes read as little-endian UTF-16 code units; an odd last byte becomes a unit of its own,
// so every byte counts. Lone surrogates and U+0000 come through as they are.
inline std::u16string BytesToUnits(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    units.reserve(size / 2 + 1);
    for (std::size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    if (size % 2 != 0) units.push_back(static_cast<char16_t>(data[size - 1]));
    return units;
}

// A file under the temporary directory named for this process, so parallel runs never meet;
// removed when the process ends normally (libFuzzer ends a timed run through exit()).
inline std::filesystem::path ScratchPath(std::string_view name) {
    struct Scratch {
        std::vector<std::filesystem::path> paths;
        ~Scratch() {
            std::error_code ignored;
            for (const auto& path : paths) std::filesystem::remove(path, ignored);
        }
    };
    static Scratch scratch;
    const auto path = std::filesystem::temp_directory_path() /
                      ("kelvora-fuzz-" + std::to_string(::getpid()) + "-" + std::string(name));
    scratch.paths.push_back(path);
    return path;
}

// Swallows every message: the code under test reports bad input through the user interface, and
// a fuzz run feeds it nothing else.
class SilentUserInterface : public UserInterface {
public:
    void ShowMessage(std::u16string_view) override {}
};

inline void InstallSilentUserInterface() {
    static SilentUserInterface silent;
    InstallUserInterface(&silent);
}

// The silent user interface and ICU's encoding service, installed once for the process.
inline void InstallSilentIcuServices() {
    static const bool installed = [] {
        InstallSilentUserInterface();
        InstallIcuEncodingService();
        return true;
    }();
    (void)installed;
}

}  // namespace kelvora::fuzz
