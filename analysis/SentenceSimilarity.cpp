/*
 * Measures how much two strings have in common by following the diagonals of their comparison
 * grid, allowing one more skipped unit of the shorter string per round until the far corner is
 * reached. SentenceSimilarity does so in a fixed stack table and returns a ratio; LcsLength runs
 * the same search in a heap table sized to its input and returns the length. Both swap the shorter
 * string to the front first, which the diagonal numbering relies on.
 */
#include "analysis/SentenceSimilarity.h"

#include <utility>
#include <vector>

namespace kelvora {
namespace {

// Diagonals -(m + 1) .. n + 1 need m + n + 3 entries, so a pair of MaxComparedLength (1997) fills
// the table exactly; change the two constants together.
constexpr int FurthestPointTableSize = 2000;

}  // namespace

double SentenceSimilarity(const char16_t* a, std::size_t m, const char16_t* b, std::size_t n) {
    if (m > n) {
        std::swap(a, b);
        std::swap(m, n);
    }
    if (m + n > MaxComparedLength) return 0.0;
    if (n == 0) return 1.0;

    const int shortLength = static_cast<int>(m);
    const int longLength = static_cast<int>(n);
    // Diagonals -(m + 1) .. n + 1 live at index k + m + 1; only that prefix is initialised.
    int table[FurthestPointTableSize];
    int* fp = table + shortLength + 1;
    for (int k = -(shortLength + 1); k <= longLength + 1; ++k) fp[k] = -1;

    auto snake = [&](int k, int y) {
        int x = y - k;
        while (x < shortLength && y < longLength && a[x] == b[y]) {
            ++x;
            ++y;
        }
        return y;
    };
    auto furthest = [&](int k) {
        const int fromBelow = fp[k - 1] + 1;
        const int fromAbove = fp[k + 1];
        return snake(k, fromBelow > fromAbove ? fromBelow : fromAbove);
    };

    const int delta = longLength - shortLength;
    int p = -1;
    do {
        ++p;
        // fp[k] is the furthest y on diagonal k = y - x. Both passes move towards delta, so each
        // step reads this round's value on its outer side and the last round's on its inner side;
        // delta comes last and needs both.
        for (int k = -p; k < delta; ++k) fp[k] = furthest(k);
        for (int k = delta + p; k > delta; --k) fp[k] = furthest(k);
        fp[delta] = furthest(delta);
    } while (fp[delta] != longLength);

    // p units of the shorter string stay unmatched, so L = m - p. For abcd and abxcd p is 0,
    // giving 8 / 9.
    return static_cast<double>(2 * shortLength - 2 * p) / static_cast<double>(shortLength + longLength);
}

std::size_t LcsLength(const char16_t* a, std::size_t m, const char16_t* b, std::size_t n) {
    if (m > n) {
        std::swap(a, b);
        std::swap(m, n);
    }
    if (m == 0) return 0;
    const std::ptrdiff_t shortLength = static_cast<std::ptrdiff_t>(m);
    const std::ptrdiff_t longLength = static_cast<std::ptrdiff_t>(n);
    std::vector<std::ptrdiff_t> table(m + n + 3, -1);
    std::ptrdiff_t* fp = table.data() + shortLength + 1;
    auto furthest = [&](std::ptrdiff_t k) {
        const std::ptrdiff_t fromBelow = fp[k - 1] + 1;
        const std::ptrdiff_t fromAbove = fp[k + 1];
        std::ptrdiff_t y = fromBelow > fromAbove ? fromBelow : fromAbove;
        std::ptrdiff_t x = y - k;
        while (x < shortLength && y < longLength && a[x] == b[y]) {
            ++x;
            ++y;
        }
        return y;
    };
    const std::ptrdiff_t delta = longLength - shortLength;
    std::ptrdiff_t p = -1;
    do {
        ++p;
        for (std::ptrdiff_t k = -p; k < delta; ++k) fp[k] = furthest(k);
        for (std::ptrdiff_t k = delta + p; k > delta; --k) fp[k] = furthest(k);
        fp[delta] = furthest(delta);
    } while (fp[delta] != longLength);
    // p never exceeds m, so the subtraction cannot wrap.
    return m - static_cast<std::size_t>(p);
}

}  // namespace kelvora
