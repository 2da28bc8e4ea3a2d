#include "segment/SegmentationSettings.h"

#include "base/Settings.h"

namespace kelvora {
namespace {

std::optional<std::filesystem::path> overridePath;

}  // namespace

void OverrideSegmentationDumpPath(std::optional<std::filesystem::path> path) { overridePath = std::move(path); }

std::filesystem::path SegmentationDumpPath() {
    std::filesystem::path path;
    if (overridePath) {
        path = *overridePath;
    } else if (auto setting = ReadSetting("segmentation.dump_path"); setting && !setting->empty()) {
        path = *setting;
    } else {
        path = UserCacheDirectory() / "segmentation-dump.txt";
    }
    // A folder that cannot be made shows up as the write's own file error.
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    return path;
}

}  // namespace kelvora
