// ArchiverLibraryLoader over dlopen. The library is the key "library" of section [archive] in
// kelvora.ini: a path, or a bare file name that the dynamic loader searches for. Without the key
// it is the project's own library, libkelvora-sevenzip.so, beside the running program (as in the
// build tree) or in ../lib/kelvora/ from it (as installed). A loaded library stays loaded.
#pragma once

#include <mutex>
#include <string>

#include "desktop/EncryptedArchive.h"

namespace kelvora {

inline constexpr const char* ArchiverLibraryFileName = "libkelvora-sevenzip.so";

class DlopenArchiverLoader : public ArchiverLibraryLoader {
public:
    // library: as the setting would name it; empty means the setting or its default.
    explicit DlopenArchiverLoader(std::string library = {}) : library_(std::move(library)) {}
    SevenZipEntry* FindSevenZip(std::u16string& problem) override;

private:
    std::string library_;
    std::mutex mutex_;
    SevenZipEntry* entry_ = nullptr;
};

// The library the settings name, or the default described above.
std::string ConfiguredArchiverLibrary();

// Installs one process-wide DlopenArchiverLoader; front ends call this once at start-up.
void InstallDlopenArchiverLoader();

}  // namespace kelvora
