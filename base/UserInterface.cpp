/*
 * Keeps the one current user interface, falling back to a standard-error printer while none is
 * installed.
 */
#include "base/UserInterface.h"

#include <cstdio>

#include "base/Utf.h"

namespace kelvora {
namespace {

class StandardErrorInterface : public UserInterface {
public:
    void ShowMessage(std::u16string_view text) override {
        std::string line = Utf16ToUtf8(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
};

StandardErrorInterface defaultInterface;
// Not synchronised, so install before other threads ask for the interface.
UserInterface* installedInterface = nullptr;

}  // namespace

UserInterface& CurrentUserInterface() { return installedInterface ? *installedInterface : defaultInterface; }

void InstallUserInterface(UserInterface* userInterface) { installedInterface = userInterface; }

std::u16string FormatMessage(std::u16string_view pattern, std::u16string_view argument) {
    std::u16string result(pattern);
    // A pattern without "%s" comes back unchanged, and a "%s" inside the argument is not expanded.
    if (auto at = result.find(u"%s"); at != std::u16string::npos) result.replace(at, 2, argument);
    return result;
}

}  // namespace kelvora
