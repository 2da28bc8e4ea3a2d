/*
 * Picks the path of the archiver library, loads it on first use and keeps its entry point for
 * later calls, with a mutex so that threads share one result.
 */
#include "platform/sevenzip/DlopenArchiverLoader.h"

#include <dlfcn.h>

#include <filesystem>

#include "base/Settings.h"
#include "base/Utf.h"

namespace kelvora {

std::string ConfiguredArchiverLibrary() {
    if (auto setting = ReadSetting("archive.library"); setting && !setting->empty()) return *setting;
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without the program's path the bare file name is left to the dynamic loader's search.
    if (error) return ArchiverLibraryFileName;
    const auto beside = program.parent_path() / ArchiverLibraryFileName;
    const auto installed = program.parent_path().parent_path() / "lib" / "kelvora" / ArchiverLibraryFileName;
    // For /opt/k/bin/app the installed place is /opt/k/lib/kelvora/. It is taken only if nothing
    // lies beside the program; if neither exists, the path beside it is returned and appears in
    // the load error.
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) return installed.string();
    return beside.string();
}

SevenZipEntry* DlopenArchiverLoader::FindSevenZip(std::u16string& problem) {
    std::lock_guard lock(mutex_);
    // Only success is remembered: after a failure the next call reads the setting and tries again.
    if (entry_) return entry_;
    const std::string library = library_.empty() ? ConfiguredArchiverLibrary() : library_;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        problem = u"The archiver library cannot be loaded: " + Utf8ToUtf16(reason ? reason : library);
        return nullptr;
    }
    entry_ = reinterpret_cast<SevenZipEntry*>(::dlsym(handle, SevenZipEntryName));
    if (!entry_) problem = u"The archiver library " + PathBytesToUtf16(library) + u" has no entry point SevenZip.";
    return entry_;
}

void InstallDlopenArchiverLoader() {
    static DlopenArchiverLoader loader;
    InstallArchiverLibraryLoader(&loader);
}

}  // namespace kelvora
