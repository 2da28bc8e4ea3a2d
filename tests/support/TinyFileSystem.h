// A small tmpfs for tests that need a full or read-only file system.
#pragma once

#include <sys/mount.h>

#include <filesystem>

namespace kelvora::testing {

// A small tmpfs mounted over a directory for the life of the object, to make a full or read-only
// file system. Needs the right to mount (root in CI); Mounted() is false where it is missing.
class TinyFileSystem {
public:
    TinyFileSystem(const std::filesystem::path& where, const char* options) : where_(where) {
        std::filesystem::create_directories(where_);
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options) == 0;
    }
    ~TinyFileSystem() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    bool RemountReadOnly() { return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

}  // namespace kelvora::testing
