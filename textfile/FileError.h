// The one exception type of the project: a file that could not be created or written.
// Raised by the writers, caught by the dialog's drop handler and by the command line's main.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kelvora {

class FileError : public std::runtime_error {
public:
    FileError(std::filesystem::path path, const std::string& reason)
        : std::runtime_error(path.string() + ": " + reason), path_(std::move(path)), reason_(reason) {}

    const std::filesystem::path& Path() const noexcept { return path_; }
    const std::string& Reason() const noexcept { return reason_; }

private:
    std::filesystem::path path_;
    std::string reason_;
};

}  // namespace kelvora
