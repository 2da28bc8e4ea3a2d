/*
 * Checks the line comparison against hand-written reports and against a plain model of the same
 * algorithm. The model fills complete cost and direction tables, then walks back from the last
 * cell and reports the pairs whose lines do not match. Hand-written cases fix the format and the
 * tie rules for both, after which random lists need just the model as their judge. The remaining
 * tests cover digit grouping, the memory limit and the lookup of a line number from line ends.
 */
#include "desktop/LineComparison.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "base/JapaneseLocale.h"

namespace kelvora {
namespace {

using Lines = std::vector<std::u16string>;

// The comparison as first designed: full cost and direction tables of 32-bit numbers.
std::u16string ReferenceCompare(const Lines& a, const Lines& b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // With one side empty there is nothing to pair, and unpaired lines are not reported.
    if (n == 0 || m == 0) return {};
    std::vector<std::vector<std::uint32_t>> cost(n + 1, std::vector<std::uint32_t>(m + 1));
    std::vector<std::vector<std::uint32_t>> direction(n + 1, std::vector<std::uint32_t>(m + 1));
    // The order of arguments matters: a pair matches when the second list's line contains the
    // first list's line, not the other way round. An empty part is found at position 0 of every
    // line, so it matches everything.
    auto contains = [](const std::u16string& line, const std::u16string& part) {
        return line.find(part) != std::u16string::npos;
    };
    for (std::size_t i = 0; i <= n; ++i) {
        cost[i][0] = static_cast<std::uint32_t>(i);
        direction[i][0] = 0;
    }
    for (std::size_t j = 0; j <= m; ++j) {
        cost[0][j] = static_cast<std::uint32_t>(j);
        // This also overwrites cell (0, 0), which the loop above set to 0. The edges steer the
        // walk along column 0 or row 0 to that corner, where direction 1 takes y to -1 and ends
        // it.
        direction[0][j] = 1;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::uint32_t deletion = cost[i - 1][j] + 1;
            const std::uint32_t insertion = cost[i][j - 1] + 1;
            const std::uint32_t pairing = cost[i - 1][j - 1] + (contains(b[j - 1], a[i - 1]) ? 0 : 1);
            // Deletion must be strictly cheaper than both others, and insertion strictly cheaper
            // than pairing, so pairing wins its ties and insertion wins a tie with deletion. For
            // {p, q} against {r}, cell (2, 1) has deletion 1 + 1 = 2, insertion 2 + 1 = 3 and
            // pairing 1 + 1 = 2, so it pairs q with r. Changing a comparison here changes which
            // lines are reported, even at equal total cost.
            if (deletion < insertion && deletion < pairing) {
                cost[i][j] = deletion;
                direction[i][j] = 0;
            } else if (insertion < pairing) {
                cost[i][j] = insertion;
                direction[i][j] = 1;
            } else {
                cost[i][j] = pairing;
                direction[i][j] = 2;
            }
        }
    }
    std::u16string report;
    // Signed, because the walk ends by stepping to -1; an unsigned index would wrap round and keep
    // the loop going.
    long long x = static_cast<long long>(n);
    long long y = static_cast<long long>(m);
    while (x >= 0 && y >= 0) {
        switch (direction[x][y]) {
            case 0: --x; break;
            case 1: --y; break;
            default:
                // Direction 2 is set just for x and y of at least 1, so both indexes are valid
                // here.
                if (!contains(b[y - 1], a[x - 1])) {
                    const std::string number = std::to_string(x);
                    // The walk runs from the end to the start, so each entry goes in front to
                    // leave the report ascending. The number is written without digit grouping,
                    // which suits the short lists compared with this model.
                    report = std::u16string(number.begin(), number.end()) + u"行目:\r\n↓" + a[x - 1] + u"\r\n↑" +
                             b[y - 1] + u"\r\n\r\n" + report;
                }
                --x;
                --y;
        }
    }
    return report;
}

TEST(CompareLines, PairsLinesAsDesigned) {
    struct CompareCase {
        const char* what;
        Lines first;
        Lines second;
        std::u16string report;
    };
    const CompareCase cases[] = {
        {"the B line contains the A line", {u"abc"}, {u"xabcx"}, u""},
        {"one changed line", {u"abc"}, {u"abd"}, u"1行目:\r\n↓abc\r\n↑abd\r\n\r\n"},
        {"an inserted line gives no entry", {u"a", u"b"}, {u"a", u"x", u"b"}, u""},
        // At (2, 1) deletion and pairing cost the same and pairing wins; line 1 is a deletion.
        {"ties go to pairing", {u"p", u"q"}, {u"r"}, u"2行目:\r\n↓q\r\n↑r\r\n\r\n"},
        {"an empty A line matches every line", {u"", u"x"}, {u"y", u"x"}, u""},
        {"containment is one way", {u"xabcx"}, {u"abc"}, u"1行目:\r\n↓xabcx\r\n↑abc\r\n\r\n"},
        {"entries ascend", {u"a", u"m", u"c", u"n"}, {u"a", u"M", u"c", u"N"},
         u"2行目:\r\n↓m\r\n↑M\r\n\r\n4行目:\r\n↓n\r\n↑N\r\n\r\n"},
        {"first list empty", {}, {u"a"}, u""},
        {"second list empty", {u"a"}, {}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto report = CompareLines(c.first, c.second);
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(*report, c.report);
        // Holding the model to the same fixed reports is what lets the random test rely on it.
        EXPECT_EQ(*report, ReferenceCompare(c.first, c.second));
    }
}

// The packed table and rolled cost rows must choose exactly the pairs of the full tables.
TEST(CompareLines, AgreesWithFullTablesOnRandomLists) {
    // The pieces are short and contained in one another, so matches, one-way matches and cost ties
    // come up often. The last one is a single character made of two UTF-16 units.
    const std::u16string pieces[] = {u"", u"a", u"b", u"ab", u"ba", u"abc", u"c", u"bc",
                                     u"本", u"日本語", u"\xD83D\xDE00"};
    // A fixed seed repeats the same lists on each run, so a failing round number can be
    // reproduced. The plain remainder is used because the standard distributions may give
    // different values in different libraries.
    std::mt19937 random(20240611);
    auto randomLines = [&](std::size_t count) {
        Lines lines(count);
        for (auto& line : lines) line = pieces[random() % std::size(pieces)];
        return lines;
    };
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 0 to 39, so empty lists take part as well.
        const Lines first = randomLines(random() % 40);
        const Lines second = randomLines(random() % 40);
        SCOPED_TRACE(round);
        const auto report = CompareLines(first, second);
        ASSERT_TRUE(report.has_value());
        ASSERT_EQ(*report, ReferenceCompare(first, second));
    }
}

TEST(CompareLines, LineNumbersFollowTheJapaneseLocale) {
    if (!SelectJapaneseLocale()) GTEST_SKIP() << "no Japanese locale on this machine";
    Lines first(1234, u"same");
    Lines second = first;
    first.back() = u"abc";
    second.back() = u"abd";
    const auto report = CompareLines(first, second);
    // The locale belongs to the whole process. It is put back before the first assertion, since a
    // failing ASSERT leaves the test at once and later tests would then run with grouped numbers.
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report, u"1,234行目:\r\n↓abc\r\n↑abd\r\n\r\n");
}

TEST(CompareLines, RefusesListsWhoseTableExceedsTheLimit) {
    // Two 70,000-line lists need a table of about 1.1 GiB: refused before anything is allocated.
    const Lines large(70000, u"line");
    EXPECT_GT(LineComparisonTableBytes(large.size(), large.size()), MaxLineComparisonTableBytes);
    EXPECT_FALSE(CompareLines(large, large).has_value());
    EXPECT_NE(LineComparisonRefusal(large.size(), large.size()).find(u"70000"), std::u16string::npos);
    // The limit counts the packed table: 4 cells a byte, in whole 8-byte words.
    EXPECT_EQ(LineComparisonTableBytes(3, 6), 8u);
    // The table includes row 0 and column 0: 20001 * 20001 = 400,040,001 cells need 100,010,001
    // bytes, which rounds up to 100,010,008.
    EXPECT_EQ(LineComparisonTableBytes(20000, 20000), 100010008u);
    const Lines small{u"a", u"b"};
    EXPECT_FALSE(CompareLines(small, small, 0).has_value());
    // Two lines against two make 3 * 3 = 9 cells, or one 8-byte word. A limit equal to the need is
    // accepted.
    EXPECT_TRUE(CompareLines(small, small, 8).has_value());
}

TEST(LineNumberAt, CountsLineEndsBelowTheValue) {
    EXPECT_EQ(LineNumberAt({}, 0), 1u);
    EXPECT_EQ(LineNumberAt({}, 100), 1u);
    const std::vector<std::uint32_t> ends{4, 8};
    const std::uint32_t expected[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3};  // values 0 to 10
    for (std::uint32_t value = 0; value <= 10; ++value) {
        SCOPED_TRACE(value);
        EXPECT_EQ(LineNumberAt(ends, value), expected[value]);
    }
}

}  // namespace
}  // namespace kelvora
