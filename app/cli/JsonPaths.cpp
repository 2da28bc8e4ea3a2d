#include "app/cli/JsonPaths.h"

#include <string_view>

#include "base/Utf.h"

namespace kelvora::cli {
namespace {

// The bytes of a path with every byte outside printable ASCII, and "%" itself, written as %XX.
std::string PercentEncoded(std::string_view bytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '%') {
            encoded.push_back(c);
        } else {
            encoded += {'%', Hex[byte >> 4], Hex[byte & 0x0F]};
        }
    }
    return encoded;
}

}  // namespace

void AddPath(nlohmann::ordered_json& object, const std::string& name, const std::filesystem::path& path) {
    object[name] = Utf16ToUtf8(PathToUtf16(path));
    if (!IsValidUtf8(path.native())) object[name + "_bytes"] = PercentEncoded(path.native());
}

}  // namespace kelvora::cli
