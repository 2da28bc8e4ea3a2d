// Paths in the command line's JSON output. JSON strings hold Unicode text, file names hold bytes.
#pragma once

#include <filesystem>
#include <string>
#include <nlohmann/json.hpp>

namespace kelvora::cli {

// Puts the path under name as text, each byte that is not UTF-8 shown as U+FFFD; when there are
// such bytes, name + "_bytes" tells them all, percent-encoded (every byte outside printable ASCII,
// and "%" itself, as %XX).
void AddPath(nlohmann::ordered_json& object, const std::string& name, const std::filesystem::path& path);

}  // namespace kelvora::cli
