// Throughput of the replacement dictionary (10 MB of text, 100,000 entries) and of the Japanese
// encoding sniffer (100 MB). The inputs are generated from a fixed seed, so runs compare.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "textfile/JapaneseEncodingSniffer.h"
#include "util/ReplacementDictionary.h"

namespace kelvora {
namespace {

// Number of keys drawn, not of distinct keys. About one in eight English keys has 3 letters, some
// 12,500 draws from 26³ = 17,576 words, so repeats are certain.
constexpr std::size_t DictionaryEntries = 100000;
constexpr std::size_t TextBytes = 10 * 1000 * 1000;        // as UTF-16: 5,000,000 code units
constexpr std::size_t SnifferBytes = 100 * 1000 * 1000;

// Japanese-like: keys of 2 to 6 characters from 2,000 common kanji and the hiragana; the text
// draws half its words from the keys and half from the same characters at random.
// English-like: keys of 3 to 10 lower-case letters; words separated by spaces and punctuation,
// so that counting sees word boundaries.
struct Corpus {
    std::vector<std::u16string> keys;
    std::u16string text;
};

// Both length limits are inclusive. The alphabet must not be empty, or size() - 1 would wrap round
// to a huge index.
std::u16string RandomWord(std::mt19937& random, const std::u16string& alphabet, int shortest, int longest) {
    std::uniform_int_distribution<int> length(shortest, longest);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::u16string word;
    for (int n = length(random); n > 0; --n) word.push_back(alphabet[pick(random)]);
    return word;
}

Corpus MakeCorpus(bool japanese) {
    // Each language has its own generator and fixed seed, and everything below draws from it in
    // sequence. Adding, removing or reordering a draw changes the rest of the corpus, and results
    // can no longer be compared with earlier ones.
    std::mt19937 random(japanese ? 1217 : 2026);
    std::u16string alphabet;
    if (japanese) {
        for (char16_t c = 0x4E00; c < 0x4E00 + 2000; ++c) alphabet.push_back(c);
        for (char16_t c = 0x3041; c <= 0x3093; ++c) alphabet.push_back(c);
    } else {
        for (char16_t c = u'a'; c <= u'z'; ++c) alphabet.push_back(c);
    }
    Corpus corpus;
    corpus.keys.reserve(DictionaryEntries);
    for (std::size_t i = 0; i < DictionaryEntries; ++i) {
        corpus.keys.push_back(japanese ? RandomWord(random, alphabet, 2, 6) : RandomWord(random, alphabet, 3, 10));
    }
    const std::u16string separators = japanese ? u"、。\n" : u" .,\n\"'";
    std::uniform_int_distribution<std::size_t> pickKey(0, corpus.keys.size() - 1);
    std::uniform_int_distribution<std::size_t> pickSeparator(0, separators.size() - 1);
    std::bernoulli_distribution fromDictionary(0.5);
    const std::size_t units = TextBytes / 2;
    // The loop may begin its last round at units - 1 and add a word of up to 10 letters and one
    // separator, ending at units + 10; the 16 spare units avoid a reallocation for that.
    corpus.text.reserve(units + 16);
    while (corpus.text.size() < units) {
        corpus.text += fromDictionary(random) ? corpus.keys[pickKey(random)]
                                              : (japanese ? RandomWord(random, alphabet, 1, 4) : RandomWord(random, alphabet, 3, 10));
        // The same even-odds draw serves as a coin here. In Japanese, half the words are followed
        // by a punctuation mark or line feed and the others by the first kanji of the alphabet, so
        // words often run together without a visible boundary.
        corpus.text.push_back(japanese && fromDictionary(random) ? separators[pickSeparator(random)]
                                                                  : (japanese ? alphabet[0] : u' '));
        // English words first get a space, which is replaced in half the cases. One of the six
        // separators is itself a space, so about 1/2 × 5/6 = 5/12 of the words end in something
        // else.
        if (!japanese && fromDictionary(random)) corpus.text.back() = separators[pickSeparator(random)];
    }
    // Cuts off the overshoot so that both corpora have exactly 5,000,000 units; the last word may
    // be shortened.
    corpus.text.resize(units);
    return corpus;
}

struct Fixture {
    Corpus corpus;
    ReplacementDictionary dictionary;
    explicit Fixture(bool japanese) : corpus(MakeCorpus(japanese)) {
        // The replacement depends on the key alone, so a repeated key is inserted with the same
        // value again. It is two units longer than the key, which lets output_units reveal that
        // replacements took place.
        for (const auto& key : corpus.keys) dictionary.Insert(key, u"<" + key + u">");
    }
};

Fixture& JapaneseFixture() {
    // Built on the first call, so a run filtered to other benchmarks does not pay for it. Later
    // benchmarks share the same corpus and dictionary, and the building happens outside their
    // timed loops.
    static Fixture fixture(true);
    return fixture;
}
Fixture& EnglishFixture() {
    static Fixture fixture(false);
    return fixture;
}

void SegmentAndApply(benchmark::State& state, Fixture& fixture) {
    std::size_t outputUnits = 0;
    for (auto _ : state) {
        fixture.dictionary.Segment(fixture.corpus.text);
        // The time per iteration covers both calls, and Segment comes first on the same text.
        // Destroying the result string is part of it too.
        const std::u16string result = fixture.dictionary.ApplyReplacements(fixture.corpus.text);
        outputUnits = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    // Two bytes per code unit: 5,000,000 × 2 makes 10 MB for each iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.corpus.text.size() * 2));
    state.counters["output_units"] = static_cast<double>(outputUnits);
}

void CountOccurrences(benchmark::State& state, Fixture& fixture) {
    std::int32_t distinct = 0;
    for (auto _ : state) {
        distinct = fixture.dictionary.CountOccurrences(fixture.corpus.text);
        benchmark::DoNotOptimize(distinct);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.corpus.text.size() * 2));
    state.counters["distinct_keys"] = distinct;
}

// BENCHMARK registers functions that take just the state, so these wrappers bind the fixture for
// each language.
void BM_SegmentApplyJapanese(benchmark::State& state) { SegmentAndApply(state, JapaneseFixture()); }
void BM_SegmentApplyEnglish(benchmark::State& state) { SegmentAndApply(state, EnglishFixture()); }
void BM_CountOccurrencesJapanese(benchmark::State& state) { CountOccurrences(state, JapaneseFixture()); }
void BM_CountOccurrencesEnglish(benchmark::State& state) { CountOccurrences(state, EnglishFixture()); }
BENCHMARK(BM_SegmentApplyJapanese)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentApplyEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountOccurrencesJapanese)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountOccurrencesEnglish)->Unit(benchmark::kMillisecond);

// Loading a 100,000-entry dictionary file: the line pattern and the inserts.
void BM_LoadDictionaryFile(benchmark::State& state) {
    // Only the keys are needed here, but if no Japanese benchmark ran before, this call also fills
    // the shared dictionary, still ahead of the timed loop.
    const Corpus& corpus = JapaneseFixture().corpus;
    const auto path = std::filesystem::temp_directory_path() / "kelvora-bench-dictionary.dic";
    std::u16string content;
    for (const auto& key : corpus.keys) content += key + u"\t<" + key + u">\n";
    {
        std::ofstream file(path, std::ios::binary);
        // FF FE is the byte order mark of little-endian UTF-16. The units follow with the low byte
        // first, whatever the host's byte order: U+4E00 is written as 00 4E. The enclosing block
        // closes the file, so it is complete before the first load.
        file << "\xFF\xFE";
        for (char16_t unit : content) file << static_cast<char>(unit & 0xFF) << static_cast<char>(unit >> 8);
    }
    for (auto _ : state) {
        // A new dictionary in each iteration keeps every load starting from empty; its
        // construction and destruction are timed as well.
        ReplacementDictionary dictionary;
        benchmark::DoNotOptimize(dictionary.LoadFromFile(path));
    }
    // The extra 2 bytes are the byte order mark.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (content.size() * 2 + 2)));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadDictionaryFile)->Unit(benchmark::kMillisecond);

// 100 MB of Japanese-looking bytes in each encoding: double-byte characters among ASCII runs.
enum class Encoding { ShiftJis, EucJp, Utf8 };

ByteBlock MakeSnifferInput(Encoding encoding) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255);
    std::bernoulli_distribution ascii(0.3);
    ByteBlock bytes;
    // A three-byte character begun at the last free byte overshoots by 2, so the 4 spare bytes
    // prevent a reallocation of this large block.
    bytes.reserve(SnifferBytes + 4);
    while (bytes.size() < SnifferBytes) {
        if (ascii(random)) {
            // Gives 20 to 7E, the printable ASCII characters including the space.
            bytes.push_back(static_cast<std::uint8_t>(0x20 + byte(random) % 0x5F));
            continue;
        }
        switch (encoding) {
        case Encoding::ShiftJis:
            bytes.push_back(static_cast<std::uint8_t>(0x88 + byte(random) % 0x18));  // 88-9F: kanji leads
            // Trail bytes run from 40 to 7E, so they lie in the ASCII range and have meaning only
            // after their lead byte.
            bytes.push_back(static_cast<std::uint8_t>(0x40 + byte(random) % 0x3F));
            break;
        case Encoding::EucJp:
            // Leads run from B0 to EF and trails from A1 to FE, so both bytes have the high bit
            // set.
            bytes.push_back(static_cast<std::uint8_t>(0xB0 + byte(random) % 0x40));
            bytes.push_back(static_cast<std::uint8_t>(0xA1 + byte(random) % 0x5E));
            break;
        case Encoding::Utf8:
            // Leads E4 to E9 with two continuation bytes 80 to BF encode U+4000 to U+9FFF, and
            // each such sequence is well formed.
            bytes.push_back(0xE4 + static_cast<std::uint8_t>(byte(random) % 6));
            bytes.push_back(static_cast<std::uint8_t>(0x80 + byte(random) % 0x40));
            bytes.push_back(static_cast<std::uint8_t>(0x80 + byte(random) % 0x40));
            break;
        }
    }
    // Trims to the exact size, which can leave an incomplete character at the very end of the
    // input.
    bytes.resize(SnifferBytes);
    return bytes;
}

void DetectEncoding(benchmark::State& state, Encoding encoding) {
    const ByteBlock bytes = MakeSnifferInput(encoding);
    JapaneseEncodingSniffer sniffer;
    unsigned codePage = 0;
    for (auto _ : state) {
        codePage = sniffer.DetectJapaneseEncoding(ByteView(bytes));
        benchmark::DoNotOptimize(codePage);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    // Shows the answer of the last iteration beside the timing, so a changed detection result can
    // be noticed; the benchmark itself does not check it.
    state.counters["code_page"] = codePage;
}

void BM_DetectShiftJis(benchmark::State& state) { DetectEncoding(state, Encoding::ShiftJis); }
void BM_DetectEucJp(benchmark::State& state) { DetectEncoding(state, Encoding::EucJp); }
void BM_DetectUtf8(benchmark::State& state) { DetectEncoding(state, Encoding::Utf8); }
BENCHMARK(BM_DetectShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectEucJp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectUtf8)->Unit(benchmark::kMillisecond);

// The whole operation on a 100 MB file: reading it in one block, then the tests.
void BM_DetectJapaneseEncodingFile(benchmark::State& state) {
    const ByteBlock bytes = MakeSnifferInput(Encoding::ShiftJis);
    const auto path = std::filesystem::temp_directory_path() / "kelvora-bench-sniffer.txt";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is read. Having just been written, it may be served from the system's
    // file cache.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    JapaneseEncodingSniffer sniffer;
    for (auto _ : state) benchmark::DoNotOptimize(sniffer.DetectJapaneseEncoding(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_DetectJapaneseEncodingFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvora

// Supplies the program's main, which runs the registered benchmarks, so it has to stand outside
// the namespaces.
BENCHMARK_MAIN();
