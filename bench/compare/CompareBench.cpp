// Times the line comparison of two versions of a document, and reports its peak memory:
//   packed  CompareLines: directions in 2 bits, two rolling rows of costs;
//   full    the first design kept here for comparison: full (n + 1) x (m + 1) tables of 32-bit
//           costs and directions, the same decisions and walk.
// Both print a checksum of the report so that runs can be checked to agree.
//
//   compare_bench packed|full OLD NEW [LINES]
//
// OLD and NEW are UTF-8 text files, cut at LF into lines (a CR before it dropped); LINES keeps only
// the first LINES lines of each. Run one variant per process so that its peak memory is its own
// (/usr/bin/time -v, or the VmHWM the program prints).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "desktop/LineComparison.h"

namespace kelvora {
namespace {

using Lines = std::vector<std::u16string>;

Lines ReadLines(const char* path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(2);
    }
    Lines lines;
    for (std::string line; lines.size() < limit && std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(Utf8ToUtf16(line));
    }
    return lines;
}

bool Contains(const std::u16string& line, const std::u16string& part) {
    if (part.empty()) return true;
    return part.size() <= line.size() && line.find(part) != std::u16string::npos;
}

// The full-table comparison: 2 x (n + 1) x (m + 1) numbers of 32 bits.
std::u16string CompareWithFullTables(const Lines& a, const Lines& b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    if (n == 0 || m == 0) return {};
    const std::size_t columns = m + 1;
    std::vector<std::uint32_t> cost((n + 1) * columns);
    std::vector<std::uint32_t> direction((n + 1) * columns);
    for (std::size_t i = 0; i <= n; ++i) {
        cost[i * columns] = static_cast<std::uint32_t>(i);
        direction[i * columns] = 0;
    }
    for (std::size_t j = 0; j <= m; ++j) {
        cost[j] = static_cast<std::uint32_t>(j);
        direction[j] = 1;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::uint32_t deletion = cost[(i - 1) * columns + j] + 1;
            const std::uint32_t insertion = cost[i * columns + j - 1] + 1;
            const std::uint32_t pairing = cost[(i - 1) * columns + j - 1] + (Contains(b[j - 1], a[i - 1]) ? 0 : 1);
            std::uint32_t& c = cost[i * columns + j];
            std::uint32_t& d = direction[i * columns + j];
            if (deletion < insertion && deletion < pairing) {
                c = deletion;
                d = 0;
            } else if (insertion < pairing) {
                c = insertion;
                d = 1;
            } else {
                c = pairing;
                d = 2;
            }
        }
    }
    std::vector<std::u16string> entries;
    long long x = static_cast<long long>(n);
    long long y = static_cast<long long>(m);
    while (x >= 0 && y >= 0) {
        const std::uint32_t d = direction[static_cast<std::size_t>(x) * columns + static_cast<std::size_t>(y)];
        if (d == 0) {
            --x;
        } else if (d == 1) {
            --y;
        } else {
            if (!Contains(b[y - 1], a[x - 1])) {
                std::wostringstream number;
                number << x;
                std::u16string entry;
                for (wchar_t c : number.str()) entry.push_back(static_cast<char16_t>(c));
                entry += u"行目:\r\n\u2193" + a[x - 1] + u"\r\n\u2191" + b[y - 1] + u"\r\n\r\n";
                entries.push_back(std::move(entry));
            }
            --x;
            --y;
        }
    }
    std::u16string report;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) report += *entry;
    return report;
}

long PeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

std::uint64_t Checksum(const std::u16string& text) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the code units
    for (char16_t unit : text) hash = (hash ^ unit) * 1099511628211ull;
    return hash;
}

int Run(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "packed") != 0 && std::strcmp(argv[1], "full") != 0)) {
        std::cerr << "usage: compare_bench packed|full OLD NEW [LINES]\n";
        return 2;
    }
    const bool packed = std::strcmp(argv[1], "packed") == 0;
    const std::size_t limit = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : SIZE_MAX;
    const Lines first = ReadLines(argv[2], limit);
    const Lines second = ReadLines(argv[3], limit);
    const long inputKb = PeakMemoryKb();

    const auto start = std::chrono::steady_clock::now();
    std::u16string report;
    if (packed) {
        auto result = CompareLines(first, second);
        if (!result) {
            std::cerr << Utf16ToUtf8(LineComparisonRefusal(first.size(), second.size())) << "\n";
            return 1;
        }
        report = std::move(*result);
    } else {
        report = CompareWithFullTables(first, second);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::size_t entries = 0;
    // Lines hold no line breaks, so each entry, and only its end, holds an empty line.
    for (std::size_t at = report.find(u"\r\n\r\n"); at != std::u16string::npos; at = report.find(u"\r\n\r\n", at + 4)) {
        ++entries;
    }
    std::printf("%s lines=%zu/%zu seconds=%.2f peak_kb=%ld input_kb=%ld entries=%zu report_units=%zu checksum=%016llx\n",
                argv[1], first.size(), second.size(), seconds, PeakMemoryKb(), inputKb, entries, report.size(),
                static_cast<unsigned long long>(Checksum(report)));
    return 0;
}

}  // namespace
}  // namespace kelvora

int main(int argc, char** argv) { return kelvora::Run(argc, argv); }
