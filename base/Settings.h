// The user's settings file, an INI file at $XDG_CONFIG_HOME/kelvora/kelvora.ini
// (~/.config/kelvora/kelvora.ini when the variable is unset), and the user's cache directory.
// Settings are read on demand; a missing or malformed file means "no settings".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora {

std::filesystem::path SettingsFilePath();

// A value by "section.key", e.g. "segmentation.dump_path"; nullopt when absent or unreadable.
std::optional<std::string> ReadSetting(std::string_view key);

// $XDG_CACHE_HOME/kelvora (~/.cache/kelvora when unset); not created here.
std::filesystem::path UserCacheDirectory();

}  // namespace kelvora
