// Inserts line feeds into Japanese text so that every sentence, every bracketed aside opening a
// line, every indentation run at a line start and every corner bracket stands on a line of its own.
// Only inserts: every character of the input is kept, in order.
#pragma once

#include <string>

namespace kelvora {

void SplitJapaneseSentences(std::u16string& text);

}  // namespace kelvora
