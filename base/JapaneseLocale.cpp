#include "base/JapaneseLocale.h"

#include <clocale>
#include <locale>

namespace kelvora {

bool SelectJapaneseLocale() {
    for (const char* name : {"ja_JP.UTF-8", "ja_JP.utf8", "ja_JP"}) {
        if (std::setlocale(LC_ALL, name)) {
            try {
                std::locale::global(std::locale(name));
            } catch (const std::runtime_error&) {
                // The C runtime knows the name but the C++ library does not: keep the C runtime's.
            }
            return true;
        }
    }
    // No Japanese locale on this machine: leave the current one alone.
    return false;
}

}  // namespace kelvora
