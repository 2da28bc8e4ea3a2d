// The plain dynamic-programming longest common subsequence: the slow, obviously right reference
// that the fast measures are checked against.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace kelvora::testing {

inline std::size_t ReferenceLcs(std::u16string_view a, std::u16string_view b) {
    std::vector<std::size_t> row(b.size() + 1), previous(b.size() + 1);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            row[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], row[j - 1]);
        }
        std::swap(row, previous);
    }
    return previous[b.size()];
}

}  // namespace kelvora::testing
