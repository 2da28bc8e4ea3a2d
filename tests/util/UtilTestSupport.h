// Test helpers of the utility library: a user interface that records its messages, and a
// temporary directory removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/UserInterface.h"

namespace kelvora::testing {

class RecordingUserInterface : public UserInterface {
public:
    RecordingUserInterface() { InstallUserInterface(this); }
    ~RecordingUserInterface() override { InstallUserInterface(nullptr); }
    void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }
    void BeginBusy() override { ++busyDepth; }
    void EndBusy() override { --busyDepth; }

    std::vector<std::u16string> messages;
    int busyDepth = 0;
};

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::random_device device;
        path_ = std::filesystem::temp_directory_path() / ("kelvora-test-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryDirectory() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes the bytes exactly as given; creates missing parent directories.
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE bytes of text, with the byte order mark FF FE in front when asked.
inline std::string Utf16LeBytes(std::u16string_view text, bool withBom = true) {
    std::string bytes = withBom ? std::string("\xFF\xFE") : std::string();
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace kelvora::testing
