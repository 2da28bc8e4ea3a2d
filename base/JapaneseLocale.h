// The process-wide "japanese" locale of the original program: a Japanese UTF-8 locale when the
// machine has one; otherwise the locale stays as it is. Character classification never depends on it
// (that uses ICU character properties); only formatting does.
#pragma once

namespace kelvora {

// Makes the locale the runtime's locale (all categories) and the global C++ locale.
// Returns true when a Japanese locale was found; never throws.
bool SelectJapaneseLocale();

}  // namespace kelvora
