/*
 * Locates the user's configuration and cache directories from the environment and looks up single
 * settings. ReadSetting parses the file anew on each call, so a changed file takes effect at the
 * next read.
 */
#include "base/Settings.h"

#include <cstdlib>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace kelvora {
namespace {

std::filesystem::path XdgDirectory(const char* variable, const char* fallbackBelowHome) {
    // The XDG rules ignore relative values.
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    // Reached when the variable is unset, empty or relative; without a usable HOME the directory
    // falls below /tmp.
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / fallbackBelowHome;
}

}  // namespace

std::filesystem::path SettingsFilePath() { return XdgDirectory("XDG_CONFIG_HOME", ".config") / "kelvora" / "kelvora.ini"; }

std::filesystem::path UserCacheDirectory() { return XdgDirectory("XDG_CACHE_HOME", ".cache") / "kelvora"; }

std::optional<std::string> ReadSetting(std::string_view key) {
    const auto path = SettingsFilePath();
    std::error_code error;
    // The error_code overload reports an inaccessible path as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    try {
        boost::property_tree::ptree tree;
        boost::property_tree::ini_parser::read_ini(path.string(), tree);
        if (auto value = tree.get_optional<std::string>(std::string(key))) return *value;
    } catch (const boost::property_tree::ptree_error&) {
        // A malformed settings file counts as no settings.
    }
    return std::nullopt;
}

}  // namespace kelvora
