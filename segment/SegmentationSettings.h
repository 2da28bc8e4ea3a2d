// SegmentationDumpPath: where the English splitter writes its diagnostic copy of the segmented text.
// Order of precedence: an override set by the front end (the command line's --segmentation-dump),
// the setting "segmentation.dump_path" of the settings file, then a default under the user's cache
// directory. The folders of the path are created when missing.
#pragma once

#include <filesystem>
#include <optional>

namespace kelvora {

std::filesystem::path SegmentationDumpPath();

// Pass nullopt to go back to the settings file and the default.
void OverrideSegmentationDumpPath(std::optional<std::filesystem::path> path);

}  // namespace kelvora
