#include "desktop/LineComparison.h"

#include <algorithm>
#include <limits>
#include <new>
#include <sstream>
#include <string_view>

#include "util/SearchDocument.h"

namespace kelvora {
namespace {

// Where the walk back steps from a cell.
enum Direction : std::uint64_t {
    StepFirst = 0,   // a line of the first list without counterpart
    StepSecond = 1,  // a line of the second list without counterpart
    StepBoth = 2,    // the two lines are paired
};

constexpr unsigned CellsPerWord = 32;  // 2 bits each in 64

// The (n + 1) x (m + 1) directions, row by row, 2 bits a cell.
class DirectionTable {
public:
    DirectionTable(std::size_t rows, std::size_t columns)
        : columns_(columns), words_((rows * columns + CellsPerWord - 1) / CellsPerWord, 0) {}

    // Cells start as StepFirst (all bits clear); each is set at most once.
    void Set(std::size_t row, std::size_t column, Direction direction) {
        const std::size_t cell = row * columns_ + column;
        words_[cell / CellsPerWord] |= static_cast<std::uint64_t>(direction) << (cell % CellsPerWord * 2);
    }
    Direction Get(std::size_t row, std::size_t column) const {
        const std::size_t cell = row * columns_ + column;
        return static_cast<Direction>((words_[cell / CellsPerWord] >> (cell % CellsPerWord * 2)) & 3);
    }

private:
    std::size_t columns_;
    std::vector<std::uint64_t> words_;
};

bool Contains(std::u16string_view line, std::u16string_view part) {
    if (part.empty()) return true;
    return part.size() <= line.size() && line.find(part) != std::u16string_view::npos;
}

// One bit for each code unit the line holds (several units share a bit). A line whose bits are not
// all among another's holds a unit the other lacks, so the other cannot contain it: most pairs of
// different lines are told apart without a substring search.
std::uint64_t UnitSignature(std::u16string_view line) {
    std::uint64_t signature = 0;
    for (char16_t unit : line) signature |= std::uint64_t{1} << ((unit * 2654435761u) >> 26);
    return signature;
}

std::vector<std::uint64_t> UnitSignatures(const std::vector<std::u16string>& lines) {
    std::vector<std::uint64_t> signatures;
    signatures.reserve(lines.size());
    for (const auto& line : lines) signatures.push_back(UnitSignature(line));
    return signatures;
}

// Digits and separators of the number as the global C++ locale writes them.
std::u16string FormatLineNumber(std::size_t number) {
    std::wostringstream stream;  // takes the global locale in force now
    stream << static_cast<unsigned long long>(number);
    std::u16string text;
    for (wchar_t c : stream.str()) {
        const auto codePoint = static_cast<char32_t>(c);
        if (codePoint < 0x10000) {
            text.push_back(static_cast<char16_t>(codePoint));
        } else {
            text.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        }
    }
    return text;
}

void AppendEntry(std::u16string& report, std::size_t lineNumber, std::u16string_view firstLine,
                 std::u16string_view secondLine) {
    report += FormatLineNumber(lineNumber);
    report += u"行目:\r\n\u2193";
    report += firstLine;
    report += u"\r\n\u2191";
    report += secondLine;
    report += u"\r\n\r\n";
}

std::u16string Decimal(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::uint64_t LineComparisonTableBytes(std::size_t firstCount, std::size_t secondCount) {
    constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t rows = std::uint64_t{firstCount} + 1;
    const std::uint64_t columns = std::uint64_t{secondCount} + 1;
    if (rows == 0 || columns == 0 || rows > Max / columns) return Max;
    const std::uint64_t cells = rows * columns;
    return (cells + CellsPerWord - 1) / CellsPerWord * sizeof(std::uint64_t);
}

std::optional<std::u16string> CompareLines(const std::vector<std::u16string>& first,
                                           const std::vector<std::u16string>& second, std::uint64_t maxTableBytes) {
    const std::size_t n = first.size();
    const std::size_t m = second.size();
    if (n == 0 || m == 0) return std::u16string();
    if (LineComparisonTableBytes(n, m) > maxTableBytes) return std::nullopt;

    // The pairs to report, found from the last line back.
    std::vector<std::pair<std::size_t, std::size_t>> changed;
    try {
        DirectionTable directions(n + 1, m + 1);
        // Costs of the previous and the current row; row i stands for the first i lines of A,
        // column j for the first j lines of B.
        std::vector<std::uint32_t> previous(m + 1);
        std::vector<std::uint32_t> current(m + 1);
        const std::vector<std::uint64_t> secondSignatures = UnitSignatures(second);
        // Row 0: only steps back in B; this also makes (0, 0) step back in B, which ends the walk.
        for (std::size_t j = 0; j <= m; ++j) {
            previous[j] = static_cast<std::uint32_t>(j);
            directions.Set(0, j, StepSecond);
        }
        for (std::size_t i = 1; i <= n; ++i) {
            const std::u16string_view line = first[i - 1];
            const std::uint64_t signature = UnitSignature(line);
            current[0] = static_cast<std::uint32_t>(i);  // column 0 steps back in A: already clear
            for (std::size_t j = 1; j <= m; ++j) {
                const std::uint32_t deletion = previous[j] + 1;
                const std::uint32_t insertion = current[j - 1] + 1;
                const bool contained = (signature & ~secondSignatures[j - 1]) == 0 && Contains(second[j - 1], line);
                const std::uint32_t pairing = previous[j - 1] + (contained ? 0 : 1);
                // On equal costs pairing wins over both others, insertion over deletion.
                if (deletion < insertion && deletion < pairing) {
                    current[j] = deletion;
                } else if (insertion < pairing) {
                    current[j] = insertion;
                    directions.Set(i, j, StepSecond);
                } else {
                    current[j] = pairing;
                    directions.Set(i, j, StepBoth);
                }
            }
            previous.swap(current);
        }

        // Walk back from (n, m); it ends when it steps back in B from (0, 0).
        std::size_t a = n;
        std::size_t b = m;
        for (;;) {
            const Direction direction = directions.Get(a, b);
            if (direction == StepFirst) {
                --a;
            } else if (direction == StepSecond) {
                if (b == 0) break;
                --b;
            } else {
                if (!Contains(second[b - 1], first[a - 1])) changed.emplace_back(a, b);
                --a;
                --b;
            }
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }

    std::u16string report;
    for (auto pair = changed.rbegin(); pair != changed.rend(); ++pair) {
        AppendEntry(report, pair->first, first[pair->first - 1], second[pair->second - 1]);
    }
    return report;
}

std::u16string LineComparisonRefusal(std::size_t firstCount, std::size_t secondCount, std::uint64_t maxTableBytes) {
    constexpr std::uint64_t MiB = 1024 * 1024;
    const std::uint64_t needed = LineComparisonTableBytes(firstCount, secondCount);
    return u"比較する行が多すぎます（" + Decimal(firstCount) + u" 行と " + Decimal(secondCount) +
           u" 行）。比較には " + Decimal((needed + MiB - 1) / MiB) + u" MB の表が必要ですが、上限は " +
           Decimal(maxTableBytes / MiB) + u" MB です。";
}

std::uint32_t LineNumberAt(std::span<const std::uint32_t> lineEnds, std::uint32_t value) {
    const auto below = std::lower_bound(lineEnds.begin(), lineEnds.end(), value) - lineEnds.begin();
    return 1 + static_cast<std::uint32_t>(below);
}

bool CompareLineLists(SearchDocument& document, const SearchDocument& other) {
    auto entries = CompareLines(document.Lines(), other.Lines());
    if (!entries) return false;
    document.comparisonReport.insert(0, *entries);
    return true;
}

}  // namespace kelvora
