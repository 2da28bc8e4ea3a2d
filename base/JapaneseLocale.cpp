#include "base/JapaneseLocale.h"

#include <clocale>
#include <locale>
#include <string>

namespace kelvora {

bool SelectJapaneseLocale() {
    // System error texts (strerror) keep the language they had; only formatting and character
    // handling become Japanese.
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    const std::string messages = current ? current : "C";
    for (const char* name : {"ja_JP.UTF-8", "ja_JP.utf8", "ja_JP"}) {
        if (std::setlocale(LC_ALL, name)) {
            try {
                // A named C++ global locale also sets the C runtime's, all categories.
                std::locale::global(std::locale(name));
            } catch (const std::runtime_error&) {
                // The C runtime knows the name but the C++ library does not: keep the C runtime's.
            }
            std::setlocale(LC_MESSAGES, messages.c_str());
            return true;
        }
    }
    // No Japanese locale on this machine: leave the current one alone.
    return false;
}

}  // namespace kelvora
