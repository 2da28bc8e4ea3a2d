#include "textfile/CharacterCosts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Utf.h"

namespace kelvora {
namespace {

struct CostRow {
    int cost;
    const char8_t* characters;
};

#include "textfile/CharacterCostTables.inc"

using CostTable = std::array<std::uint8_t, 0x10000>;

bool IsIdeograph(char16_t unit) { return (unit >= 0x3400 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF); }
bool IsKana(char16_t unit) { return unit >= 0x3041 && unit <= 0x30FF; }
bool IsHangulSyllable(char16_t unit) { return unit >= 0xAC00 && unit <= 0xD7A3; }

// The cost of a unit the tables do not list: a letter of the language's own scripts is possible,
// anything else (half-width kana in Chinese, private use, C1 controls) is what misreading produces.
std::uint8_t UnlistedCost(TextLanguage language, char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return UnlistedCharacterCost;
    switch (language) {
        case TextLanguage::Japanese:
            if (IsKana(unit)) return UnlistedIdeographCost - 2;
            break;
        case TextLanguage::Korean:
            if (IsHangulSyllable(unit)) return UnlistedIdeographCost - 2;
            if (IsIdeograph(unit)) return UnlistedIdeographCost + 1;  // hanja are rare in Korean prose
            return UnlistedCharacterCost;
        case TextLanguage::SimplifiedChinese:
        case TextLanguage::TraditionalChinese:
            break;
    }
    return IsIdeograph(unit) ? UnlistedIdeographCost : UnlistedCharacterCost;
}

std::unique_ptr<CostTable> BuildTable(TextLanguage language, const CostRow* begin, const CostRow* end) {
    auto table = std::make_unique<CostTable>();
    for (std::size_t unit = 0; unit < table->size(); ++unit) {
        (*table)[unit] = unit < 0x80 ? 0 : UnlistedCost(language, static_cast<char16_t>(unit));
    }
    for (const CostRow* row = begin; row != end; ++row) {
        const std::u16string characters = Utf8ToUtf16(reinterpret_cast<const char*>(row->characters));
        for (char16_t unit : characters) (*table)[unit] = static_cast<std::uint8_t>(row->cost);
    }
    return table;
}

template <std::size_t N>
std::unique_ptr<CostTable> BuildTable(TextLanguage language, const CostRow (&rows)[N]) {
    return BuildTable(language, rows, rows + N);
}

}  // namespace

int CharacterCost(TextLanguage language, char16_t unit) {
    // Built on first use (64 KiB each), then only read: safe from any thread.
    static const std::unique_ptr<CostTable> tables[] = {
        BuildTable(TextLanguage::Japanese, JapaneseCosts),
        BuildTable(TextLanguage::SimplifiedChinese, SimplifiedChineseCosts),
        BuildTable(TextLanguage::TraditionalChinese, TraditionalChineseCosts),
        BuildTable(TextLanguage::Korean, KoreanCosts),
    };
    return (*tables[static_cast<int>(language)])[unit];
}

}  // namespace kelvora
