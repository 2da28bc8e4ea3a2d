// Small file helpers for tests: a temporary directory removed with its contents, and whole-file
// byte reads and writes.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TinyFileSystem.h"

namespace kelvora::testing {

class TemporaryDirectory {
public:
    // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a mutable
    // string. Throwing on failure keeps a test from running with an empty path.
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        // A test may have taken rights from this directory, and its entries can be removed only
        // while it is writable. Both calls report through an error code, as a destructor must not
        // throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Old content is replaced, and binary mode keeps line ends as given.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE bytes of a text, optionally after the mark FF FE.
inline std::string Utf16LeBytes(std::u16string_view text, bool withBom) {
    std::string bytes = withBom ? std::string("\xFF\xFE", 2) : std::string();
    // The low byte goes first, so U+3042 becomes 42 30. Units are not checked for pairing, so
    // tests can write lone surrogates.
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace kelvora::testing
