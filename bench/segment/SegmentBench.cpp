// Compares the classic and the natural sentence splitters, with ICU's sentence break iterator
// beside them for reference:
//
//   segment_bench speed [--repeat R] en FILE ja FILE   sentences per second on one-sentence-a-line
//                                                     corpora (make-corpora.sh), lines joined into
//                                                     paragraphs of five so that every splitter
//                                                     has sentence ends inside lines to find
//   segment_bench faults [--show MODE] (en|ja) FILE...  on real documents (UTF-8): sentences that
//                                                     start with a closing bracket or quote (beyond
//                                                     the document's own lines that do), and
//                                                     addresses cut by a sentence end, per mode
//   segment_bench cases                                the splitters' category table through the
//                                                     natural rules and through ICU: which pass
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/SentenceList.h"
#include "platform/icu/IcuSentenceBreaks.h"
#include "segment/EnglishSplitter.h"
#include "segment/JapaneseSplitter.h"
#include "segment/NaturalSplitter.h"
#include "segment/SegmentationSettings.h"
#include "tests/segment/NaturalSplitterCases.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

using Splitter = std::function<void(std::u16string&)>;

struct Mode {
    const char* name;
    Splitter split;
};

std::vector<Mode> ModesFor(bool japanese) {
    if (japanese) {
        return {{"classic", SplitJapaneseSentences},
                {"natural", SplitJapaneseSentencesNaturally},
                {"icu", [](std::u16string& text) { text = IcuInsertSentenceBreaks(text, "ja"); }}};
    }
    // "split" is natural mode without the diagnostic copy, to show what writing it costs.
    return {{"classic", SplitEnglishSentences},
            {"natural", SplitEnglishSentencesNaturally},
            {"split", [](std::u16string& text) { text = InsertNaturalSentenceBreaks(text, NaturalLanguage::English); }},
            {"icu", [](std::u16string& text) { text = IcuInsertSentenceBreaks(text, "en"); }}};
}

std::u16string ReadUtf8File(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    return Utf8ToUtf16(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// One sentence a line, joined five at a time: with a space in English, directly in Japanese.
std::u16string Paragraphs(const std::u16string& lines, bool japanese, std::size_t& sentences) {
    std::u16string text;
    sentences = 0;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find(u'\n', start);
        if (end == std::u16string::npos) end = lines.size();
        if (end > start) {
            text.append(lines, start, end - start);
            ++sentences;
            text += sentences % 5 == 0 ? u"\n" : (japanese ? u"" : u" ");
        }
        start = end + 1;
    }
    return text;
}

int Speed(int argc, char** argv) {
    int repeat = 5;
    int i = 0;
    if (i + 1 < argc && std::strcmp(argv[i], "--repeat") == 0) {
        repeat = std::max(1, std::atoi(argv[i + 1]));
        i += 2;
    }
    std::printf("%-3s %-8s %10s %12s %14s %10s\n", "", "mode", "sentences", "best ms", "sentences/s", "vs classic");
    for (; i + 1 < argc; i += 2) {
        const bool japanese = std::strcmp(argv[i], "ja") == 0;
        std::size_t sentences = 0;
        const std::u16string text = Paragraphs(ReadUtf8File(argv[i + 1]), japanese, sentences);
        double classicSeconds = 0;
        for (const Mode& mode : ModesFor(japanese)) {
            double best = 1e30;
            std::size_t found = 0;
            for (int r = 0; r < repeat; ++r) {
                std::u16string work = text;
                const auto start = std::chrono::steady_clock::now();
                mode.split(work);
                const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
                best = std::min(best, elapsed.count());
                SentenceList list;
                AppendLines(work, list);
                found = list.size();
            }
            if (std::strcmp(mode.name, "classic") == 0) classicSeconds = best;
            std::printf("%-3s %-8s %10zu %12.1f %14.0f %9.2fx   (%zu lines out)\n", argv[i], mode.name, sentences,
                        best * 1000, static_cast<double>(sentences) / best, best / classicSeconds, found);
        }
    }
    return 0;
}

bool IsClosing(std::u16string_view line) {
    std::size_t k = 0;
    while (k < line.size() && (line[k] == u' ' || line[k] == u'\t' || line[k] == u'\u3000')) ++k;
    if (k == line.size()) return false;
    const char16_t first = line[k];
    if (std::u16string_view(u")]}”’»」』）］】〕〉》").find(first) != std::u16string_view::npos) return true;
    // A straight quote closes when nothing of a word follows it.
    if (first == u'"' || first == u'\'') return k + 1 == line.size() || line[k + 1] == u' ';
    return false;
}

// E-mail and web addresses of the text: runs of printable ASCII (so an address written between
// Japanese words stands alone) holding "://", starting with "www.", or holding "@" with a "." after
// it, with surrounding brackets, quotes and final punctuation taken off.
std::set<std::u16string> Addresses(std::u16string_view text) {
    std::set<std::u16string> found;
    const auto isAddressUnit = [](char16_t unit) { return unit > u' ' && unit < 0x7F; };
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && !isAddressUnit(text[k])) ++k;
        std::size_t end = k;
        while (end < text.size() && isAddressUnit(text[end])) ++end;
        std::u16string_view token = text.substr(k, end - k);
        k = end;
        while (!token.empty() && std::u16string_view(u"(<\"'[").find(token.front()) != std::u16string_view::npos)
            token.remove_prefix(1);
        while (!token.empty() && std::u16string_view(u".,;:!?)>\"']").find(token.back()) != std::u16string_view::npos)
            token.remove_suffix(1);
        const std::size_t at = token.find(u'@');
        const bool email =
            at != std::u16string_view::npos && at > 0 && token.find(u'.', at) != std::u16string_view::npos;
        const bool web = token.find(u"://") != std::u16string_view::npos || token.starts_with(u"www.");
        if ((email || web) && token.size() > 6) found.emplace(token);
    }
    return found;
}

std::size_t CountOccurrences(std::u16string_view text, std::u16string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

int Faults(int argc, char** argv) {
    // --show MODE prints that mode's faulty sentences (and those of the document's own lines).
    const char* show = "";
    if (argc >= 2 && std::strcmp(argv[0], "--show") == 0) {
        show = argv[1];
        argc -= 2;
        argv += 2;
    }
    if (argc < 2) return 2;
    const bool japanese = std::strcmp(argv[0], "ja") == 0;
    std::printf("%-26s %-8s %10s %16s %14s\n", "document", "mode", "sentences", "closer at start", "addresses cut");
    for (int i = 1; i < argc; ++i) {
        const std::u16string original = ReadUtf8File(argv[i]);
        const std::set<std::u16string> addresses = Addresses(original);
        // Lines of the document itself that start with a closing bracket (hard-wrapped text): no
        // splitter makes or mends them, so they are counted apart.
        SentenceList originalLines;
        AppendLines(original, originalLines);
        const auto closingLines =
            std::count_if(originalLines.begin(), originalLines.end(), [](const auto& line) { return IsClosing(line); });
        const char* name = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
        std::printf("%-26s %-8s %10zu %16zd %14s\n", name, "lines", originalLines.size(),
                    static_cast<std::ptrdiff_t>(closingLines), "-");
        for (const Mode& mode : ModesFor(japanese)) {
            std::u16string text = original;
            mode.split(text);
            SentenceList list;
            AppendLines(text, list);
            const auto closing =
                std::count_if(list.begin(), list.end(), [](const auto& line) { return IsClosing(line); });
            const bool showing = std::strcmp(show, mode.name) == 0;
            if (showing) {
                for (const auto& line : originalLines) {
                    if (IsClosing(line)) std::printf("  line:     %s\n", Utf16ToUtf8(line).c_str());
                }
                for (const auto& line : list) {
                    if (IsClosing(line)) std::printf("  sentence: %s\n", Utf16ToUtf8(line).c_str());
                }
            }
            std::size_t cut = 0;
            for (const auto& address : addresses) {
                const std::size_t before = CountOccurrences(original, address);
                const std::size_t after = CountOccurrences(text, address);
                if (after < before) cut += before - after;
                if (after < before && showing) std::printf("  cut:      %s\n", Utf16ToUtf8(address).c_str());
            }
            std::printf("%-26s %-8s %10zu %16zd %14zu\n", name, mode.name, list.size(),
                        static_cast<std::ptrdiff_t>(closing - closingLines), cut);
        }
        std::printf("%-26s %zu distinct addresses\n", "", addresses.size());
    }
    return 0;
}

int Cases() {
    struct Table {
        const char* language;
        const testing::NaturalSplitCase* begin;
        const testing::NaturalSplitCase* end;
        NaturalLanguage natural;
        const char* locale;
    };
    const Table tables[] = {
        {"en", std::begin(testing::EnglishNaturalCases), std::end(testing::EnglishNaturalCases),
         NaturalLanguage::English, "en"},
        {"ja", std::begin(testing::JapaneseNaturalCases), std::end(testing::JapaneseNaturalCases),
         NaturalLanguage::Japanese, "ja"},
    };
    std::printf("%-3s %-45s %-8s %-8s\n", "", "category", "rules", "icu");
    for (const Table& table : tables) {
        int rules = 0;
        int icu = 0;
        int total = 0;
        for (auto c = table.begin; c != table.end; ++c) {
            const bool byRules = InsertNaturalSentenceBreaks(c->input, table.natural) == c->expected;
            const bool byIcu = IcuInsertSentenceBreaks(c->input, table.locale) == c->expected;
            rules += byRules;
            icu += byIcu;
            ++total;
            std::printf("%-3s %-45s %-8s %-8s\n", table.language, c->category, byRules ? "right" : "WRONG",
                        byIcu ? "right" : "WRONG");
        }
        std::printf("%-3s %-45s %d/%d     %d/%d\n", table.language, "total", rules, total, icu, total);
    }
    return 0;
}

}  // namespace
}  // namespace kelvora

int main(int argc, char** argv) {
    // The English splitters write their diagnostic copy; keep it out of the user's cache.
    kelvora::OverrideSegmentationDumpPath(std::filesystem::temp_directory_path() / "segment-bench-dump.txt");
    if (argc >= 2 && std::strcmp(argv[1], "speed") == 0) return kelvora::Speed(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "faults") == 0) return kelvora::Faults(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "cases") == 0) return kelvora::Cases();
    std::fprintf(
        stderr,
        "usage: segment_bench speed [--repeat R] en FILE ja FILE | faults [--show MODE] (en|ja) FILE... | cases\n");
    return 2;
}
