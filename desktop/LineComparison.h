// Line-by-line comparison of two line lists with an edit distance, for the comparison report of a
// search document: the report names each line of the first list that was paired with a line of
// the second without being contained in it. Two lines match when the second contains the first
// (exact code units; an empty first line matches every line). On equal costs pairing wins over
// insertion and deletion, and insertion over deletion, so the pairing chosen is always the same.
//
// Memory: the walk back needs one direction per cell of an (n + 1) x (m + 1) table; directions are
// kept in 2 bits each and the costs in two rolling rows, so two 20,000-line lists need about
// 100 MB. Comparisons whose direction table would exceed the limit are refused instead of run.
// Time: a substring search per cell at worst; a signature of the code units of each line settles
// most cells of real text without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvora {

// The most memory the direction table of one comparison may take (1 GiB: two lists of about
// 65,000 lines each).
inline constexpr std::uint64_t MaxLineComparisonTableBytes = std::uint64_t{1} << 30;

// Bytes of the direction table for lists of these lengths.
std::uint64_t LineComparisonTableBytes(std::size_t firstCount, std::size_t secondCount);

// The report entries for the lines of first (A) that are paired with a line of second (B) that
// does not contain them, in ascending order of line number: the 1-based line number of the A line
// formatted by the global C++ locale (digit grouping "1,234" under a Japanese locale), "行目:\r\n↓",
// the A line, "\r\n↑", the B line, "\r\n\r\n". Empty when either list is empty.
// std::nullopt when the direction table would take more than maxTableBytes: nothing is compared.
std::optional<std::u16string> CompareLines(const std::vector<std::u16string>& first,
                                           const std::vector<std::u16string>& second,
                                           std::uint64_t maxTableBytes = MaxLineComparisonTableBytes);

// What to tell the user when CompareLines refuses lists of these lengths.
std::u16string LineComparisonRefusal(std::size_t firstCount, std::size_t secondCount,
                                     std::uint64_t maxTableBytes = MaxLineComparisonTableBytes);

class SearchDocument;

// Compares the line list of document (A, loaded with LoadLines) with other's (B) and puts the
// entries in front of document's comparison report. False, with the report unchanged, when the
// comparison is refused for its size.
bool CompareLineLists(SearchDocument& document, const SearchDocument& other);

// 1 plus the number of entries of the sorted lineEnds that are less than value. With a text's
// line-end offsets (each the position just behind a line break) and a position plus 1, the 1-based
// line of that position.
std::uint32_t LineNumberAt(std::span<const std::uint32_t> lineEnds, std::uint32_t value);

}  // namespace kelvora
