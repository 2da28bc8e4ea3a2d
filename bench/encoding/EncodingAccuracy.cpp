// Accuracy and speed of encoding detection on real prose: samples of several sizes are cut at
// character boundaries, converted to each encoding, detected and decoded again; a sample counts as
// right when the decoded text equals the original. Compares the project's detection (byte-pattern
// evidence, then the charset detector) with the charset detector alone under the same selection rule.
//
// Usage: encoding_accuracy CORPUS_DIR SAMPLE_DIR
//   CORPUS_DIR holds ja.txt, en.txt and fr.txt, UTF-8 prose one paragraph a line
//   (bench/encoding/make-samples.sh makes them); SAMPLE_DIR holds ja-general.txt, zh-hans.txt, zh-hant.txt and ko.txt.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/icu/IcuEncodingService.h"
#include "textfile/TextFile.h"
#include "base/Utf.h"

namespace {

using namespace kelvora;

constexpr std::size_t SampleSizes[] = {16, 32, 64, 128, 256, 1024, 10000};
constexpr std::size_t SamplesPerSize = 300;

std::u16string LoadUtf8(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Utf8ToUtf16(bytes);
}

std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Up to count samples of at most size UTF-8 bytes each, spread evenly over the corpus, cut at
// character boundaries (never inside a surrogate pair).
std::vector<std::u16string> CutSamples(const std::u16string& corpus, std::size_t size, std::size_t count) {
    std::vector<std::u16string> samples;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t start = corpus.size() * k / count;
        if (start < corpus.size() && corpus[start] >= 0xDC00 && corpus[start] <= 0xDFFF) ++start;
        std::size_t bytes = 0, end = start;
        while (end < corpus.size()) {
            const bool pair = corpus[end] >= 0xD800 && corpus[end] <= 0xDBFF && end + 1 < corpus.size();
            const std::size_t length = pair ? 4 : Utf8Length(corpus[end]);
            if (bytes + length > size) break;
            bytes += length;
            end += pair ? 2 : 1;
        }
        // A sample must fill its size nearly: the end of the corpus gives no short leftovers.
        if (bytes + 4 < size) continue;
        samples.push_back(corpus.substr(start, end - start));
    }
    return samples;
}

std::optional<ByteBlock> Encode(IcuEncodingService& icu, const std::u16string& text, unsigned codePage) {
    auto bytes = icu.Convert(Utf16ToLittleEndianBytes(text), 1200, codePage);
    if (!bytes) return std::nullopt;
    auto back = icu.Convert(*bytes, codePage, 1200);
    if (!back || *back != Utf16ToLittleEndianBytes(text)) return std::nullopt;  // not representable
    return bytes;
}

bool DecodesTo(const ByteBlock& bytes, unsigned codePage, const std::u16string& text) {
    std::u16string decoded;
    bool hadBom = false;
    DecodeToUtf16(bytes, codePage, decoded, hadBom);
    return decoded == text;
}

struct Score {
    std::size_t total = 0;
    std::size_t ours = 0;
    std::size_t detectorAlone = 0;
    std::size_t lost = 0;        // right by the detector alone, wrong by ours
    std::size_t sameChoice = 0;  // the same code page as the detector alone
};

struct Target {
    std::string name;
    const std::u16string* corpus;
    unsigned codePage;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR SAMPLE_DIR\n", argv[0]);
        return 2;
    }
    IcuEncodingService icu;
    InstallEncodingService(&icu);
    const std::filesystem::path corpusDir = argv[1];
    const std::u16string japanese = LoadUtf8(corpusDir / "ja.txt");
    const std::u16string english = LoadUtf8(corpusDir / "en.txt");
    const std::u16string french = LoadUtf8(corpusDir / "fr.txt");
    const std::filesystem::path sampleDir = argv[2];
    // The short texts of the other languages are repeated to reach the larger sizes.
    auto repeated = [&](const char* name) {
        const std::u16string once = LoadUtf8(sampleDir / name);
        std::u16string text;
        for (int i = 0; i < 16; ++i) text += once;
        return text;
    };
    const std::u16string simplified = repeated("zh-hans.txt");
    const std::u16string traditional = repeated("zh-hant.txt");
    const std::u16string korean = repeated("ko.txt");
    const std::u16string everydayJapanese = repeated("ja-general.txt");

    const std::vector<Target> targets = {
        {"Shift_JIS", &japanese, 932},       {"EUC-JP", &japanese, 51932},     {"ISO-2022-JP", &japanese, 50220},
        {"UTF-8 ja", &japanese, 65001},      {"UTF-16LE ja", &japanese, 1200}, {"UTF-16BE ja", &japanese, 1201},
        {"ASCII en", &english, 20127},       {"UTF-16LE en", &english, 1200},  {"UTF-16BE en", &english, 1201},
        // Everyday prose, kanji-heavy, unlike the documentation the character costs were counted on.
        {"Shift_JIS ja everyday", &everydayJapanese, 932}, {"EUC-JP ja everyday", &everydayJapanese, 51932},
        {"GB18030 zh", &simplified, 54936},  {"Big5 zh", &traditional, 950},   {"EUC-KR ko", &korean, 51949},
        // Never right under the selection rule (1252 is read as 932); shows that the detector's
        // choice is kept.
        {"windows-1252 fr", &french, 1252},
    };

    std::printf("| encoding | size | samples | kelvora | detector alone | lost | same choice |\n"
                "|---|---:|---:|---:|---:|---:|---:|\n");
    double detectSeconds = 0;
    double detectBytes = 0;
    std::map<std::string, std::pair<double, double>> timingByTarget;
    for (const auto& target : targets) {
        for (std::size_t size : SampleSizes) {
            Score score;
            for (const auto& sample : CutSamples(*target.corpus, size, SamplesPerSize)) {
                auto bytes = Encode(icu, sample, target.codePage);
                if (!bytes) continue;
                ++score.total;
                std::vector<DetectionCandidate> candidates;
                unsigned ours = 0;
                // The fastest of a few runs: the machine's other work only ever adds time.
                double seconds = 1e9;
                for (int run = 0; run < (size == 10000 ? 5 : 1); ++run) {
                    const auto started = std::chrono::steady_clock::now();
                    ours = DetectCodePage(*bytes, candidates);
                    seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
                }
                if (size == 10000) {
                    detectSeconds += seconds;
                    detectBytes += static_cast<double>(bytes->size());
                    timingByTarget[target.name].first += seconds;
                    timingByTarget[target.name].second += static_cast<double>(bytes->size());
                }
                const ByteView window = ByteView(*bytes).first(std::min<std::size_t>(bytes->size(), 10000));
                const unsigned alone = SelectCodePage(icu.DetectCandidates(window, 3), window);
                const bool aloneRight = DecodesTo(*bytes, alone, sample);
                const bool oursRight = DecodesTo(*bytes, ours, sample);
                if (oursRight) ++score.ours;
                if (aloneRight) ++score.detectorAlone;
                if (aloneRight && !oursRight) ++score.lost;
                if (alone == ours) ++score.sameChoice;
                if (alone != ours && std::getenv("KELVORA_SHOW_DIFFERENCES")) {
                    std::fprintf(stderr, "%s %zu: chose %u (%s), detector alone %u: %s\n", target.name.c_str(), size, ours,
                                 candidates.empty() ? "" : candidates.front().evidence.c_str(), alone, Utf16ToUtf8(sample).c_str());
                }
                if (!oursRight && std::getenv("KELVORA_SHOW_MISSES")) {
                    std::fprintf(stderr, "%s %zu: chose %u (%s)%s: %s\n", target.name.c_str(), size, ours,
                                 candidates.empty() ? "" : candidates.front().evidence.c_str(),
                                 aloneRight ? ", detector alone right" : "", Utf16ToUtf8(sample).c_str());
                }
            }
            if (score.total == 0) continue;
            auto percent = [&](std::size_t n) { return 100.0 * static_cast<double>(n) / static_cast<double>(score.total); };
            std::printf("| %s | %zu | %zu | %.1f %% | %.1f %% | %zu | %.1f %% |\n", target.name.c_str(), size, score.total,
                        percent(score.ours), percent(score.detectorAlone), score.lost, percent(score.sameChoice));
        }
    }
    std::printf("\nDetection time on 10,000-byte samples (ms per MB):\n\n| encoding | ms/MB |\n|---|---:|\n");
    for (const auto& [name, timing] : timingByTarget) {
        std::printf("| %s | %.1f |\n", name.c_str(), 1000.0 * timing.first / (timing.second / 1e6));
    }
    std::printf("| all | %.1f |\n", 1000.0 * detectSeconds / (detectBytes / 1e6));
    return 0;
}
