// How common a character is in prose of a language, as a cost in bits: about -log2 of its share of
// the language's non-ASCII characters. Reading the same bytes in several encodings gives one text
// per encoding; the reading whose characters are cheap in its language is the one that was written.
// The tables come from Debian's translated documentation (scripts/make-character-costs.sh).
#pragma once

namespace kelvora {

enum class TextLanguage { Japanese, SimplifiedChinese, TraditionalChinese, Korean };

// Characters the tables do not list cost more the less they belong to the language's script: an
// unlisted ideograph is a rare but possible character, a private-use or control unit is not text.
inline constexpr int UnlistedIdeographCost = 17;
inline constexpr int UnlistedCharacterCost = 20;

// Cost of one UTF-16 unit outside ASCII (ASCII reads the same in every encoding compared and costs
// nothing). A surrogate stands for its pair, an unlisted character.
int CharacterCost(TextLanguage language, char16_t unit);

}  // namespace kelvora
