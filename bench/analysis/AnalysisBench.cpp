// Times the analysis comparison on sentence lists: the plain pair loop (every pair through
// SentenceSimilarity) against the comparison engine on one and on several threads, checking that
// all of them find the same groups. Input files hold one sentence per line in UTF-8, as
// make-corpora.sh writes them.
//
//   analysis_bench [--literal-max N] [--threads T] [--repeat R] [--no-count-bounds] [--bands]
//                  [--peer] [--peer-max N] [--estimate-plain H] [--estimate-peer H] file...
//
// The pair loop runs only for lists of at most N sentences (default 5000): beyond that it takes
// many minutes. --peer also times a plain per-head loop with the bit-parallel LCS (see
// FindSimilarGroupsByHeadLcs), the yardstick for the engine's own work, on lists of at most
// --peer-max sentences (default 20000). Engine times are the best of R runs (default 3). --no-count-bounds also times the
// engine without its character-count bounds (every pair of a fitting length through the LCS).
// --estimate-plain H and --estimate-peer H estimate the two plain loops' times from H heads spread
// over the list (see EstimateFromHeads), for lists where running them whole takes hours.
// --bands also times the report's band search (the best earlier match of every sentence) on T
// threads, checked against the plain loop for lists of at most N sentences.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ComparisonEngine.h"
#include "analysis/LcsBitParallel.h"
#include "analysis/SentenceList.h"
#include "analysis/SimilarityGrouping.h"
#include "base/LargeBuffers.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

struct Measurement {
    double seconds = 0;
    double cpuSeconds = 0;  // all threads together; less disturbed by other load than the wall clock
    long peakKb = 0;
    std::vector<SentenceGroup> groups;
    ComparisonStats stats;
};

// Peak resident memory of the whole process since the last reset, from /proc (the reset makes each
// run's peak its own). It includes the sentence list, as an analysis run's own peak would.
void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
long PeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

template <typename Run>
Measurement Measure(Run&& run) {
    Measurement result;
    ResetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    std::size_t heads = 0;
    result.groups = run([&heads](std::size_t) { ++heads; });
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    result.peakKb = PeakMemoryKb();
    return result;
}

bool SameGroups(const std::vector<SentenceGroup>& a, const std::vector<SentenceGroup>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].head != b[i].head || a[i].members != b[i].members) return false;
    }
    return true;
}

SentenceList ReadSentences(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(2);
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    SentenceList list;
    AppendLines(Utf8ToUtf16(bytes.str()), list);
    return list;
}

// The peer's work for one head: the head builds its bit masks once (one slot of masks per distinct
// code unit, slot 0 all zero for the rest), and every later untaken sentence whose length can reach
// the threshold goes through the bit-parallel LCS, which stops as soon as the answer is settled.
// isTaken(candidate) says whether an earlier head took it; take(candidate) records a member.
class PeerHead {
public:
    PeerHead() : slotOf_(0x10000, 0) {}

    template <typename IsTaken, typename Take>
    void Search(const SentenceList& sentences, std::size_t head, IsTaken&& isTaken, Take&& take) {
        const std::u16string& pattern = sentences[head];
        const std::size_t m = pattern.size();
        const std::size_t words = (m + 63) / 64;
        bool built = false;
        for (std::size_t candidate = head + 1; candidate < sentences.size(); ++candidate) {
            if (isTaken(candidate)) continue;
            const std::size_t n = sentences[candidate].size();
            // 2L >= 0.8 (m + n) with L <= min(m, n) needs 3 min >= 2 max.
            if (m + n > MaxComparedLength || 3 * std::min(m, n) < 2 * std::max(m, n)) continue;
            if (!built) {
                std::uint32_t slots = 0;
                for (char16_t c : pattern) {
                    if (slotOf_[c] == 0) slotOf_[c] = ++slots;
                }
                masks_.assign((slots + 1) * words, 0);
                for (std::size_t k = 0; k < m; ++k) masks_[slotOf_[pattern[k]] * words + k / 64] |= std::uint64_t{1} << (k % 64);
                built = true;
            }
            const std::uint32_t* slots = slotOf_.data();
            const std::uint64_t* table = masks_.data();
            if (LcsAtLeast(m, sentences[candidate].data(), n, SimilarLcsNeeded(m + n),
                           [slots, table, words](char16_t c) { return table + slots[c] * words; })) {
                take(candidate);
            }
        }
        if (built) {
            for (char16_t c : pattern) slotOf_[c] = 0;
        }
    }

private:
    std::vector<std::uint32_t> slotOf_;
    std::vector<std::uint64_t> masks_;
};

// The groups as a competent plain loop finds them, without the engine's length buckets, count
// bounds or threads: every head in list order searched by PeerHead. Only the default rule (0.8,
// pairs up to MaxComparedLength units).
std::vector<SentenceGroup> FindSimilarGroupsByHeadLcs(const SentenceList& sentences, const HeadCallback& onHead) {
    const std::size_t count = sentences.size();
    std::vector<bool> taken(count);
    for (std::size_t i = 0; i < count; ++i) taken[i] = sentences[i].empty();
    PeerHead peer;
    std::vector<SentenceGroup> groups;
    for (std::size_t head = 0; head < count; ++head) {
        if (onHead) onHead(head);
        if (taken[head]) continue;
        SentenceGroup group{static_cast<std::uint32_t>(head), {}};
        peer.Search(
            sentences, head, [&](std::size_t candidate) { return taken[candidate]; },
            [&](std::size_t candidate) {
                group.members.push_back(static_cast<std::uint32_t>(candidate));
                taken[candidate] = true;
            });
        groups.push_back(std::move(group));
    }
    return groups;
}

// A whole loop's time estimated from some of its heads, for lists where running it takes hours.
// Both plain loops spend their time head by head, on the heads not taken by an earlier one, and what
// such a head costs depends only on which later sentences earlier heads took. Since the loops find
// the engine's groups (checked wherever they run whole), all of that is known at once: the heads
// that search are the groups' heads, and a member was taken by the head of its group. Every s-th of
// those heads is timed (head k · s + s / 2 in list order) and the sum multiplied by s. searchHead
// returns the pairs it found similar.
struct Estimate {
    double seconds = 0;
    std::size_t headsTimed = 0;
    std::size_t step = 1;
    std::size_t similar = 0;  // pairs the timed heads found similar; counted so that no work is left out
};

template <typename SearchHead>
Estimate EstimateFromHeads(const SentenceList& sentences, const std::vector<SentenceGroup>& groups, std::size_t heads,
                           SearchHead&& searchHead) {
    // The first head for which each sentence counts as taken: the one after its group's head, the
    // first of all for an empty sentence. One compare per candidate, as cheap as the loops' own
    // taken flags: most candidates of a list of near copies are skipped, and a slower skip would
    // overstate the loop.
    constexpr std::uint32_t Never = UINT32_MAX;
    std::vector<std::uint32_t> takenFrom(sentences.size(), Never);
    for (std::size_t index = 0; index < sentences.size(); ++index) {
        if (sentences[index].empty()) takenFrom[index] = 0;
    }
    for (const auto& group : groups) {
        for (std::uint32_t member : group.members) takenFrom[member] = group.head + 1;
    }
    Estimate estimate;
    estimate.step = std::max<std::size_t>(1, groups.size() / std::max<std::size_t>(heads, 1));
    for (std::size_t g = estimate.step / 2; g < groups.size(); g += estimate.step) {
        const std::size_t head = groups[g].head;
        auto isTaken = [&](std::size_t index) { return takenFrom[index] <= head; };
        const auto start = std::chrono::steady_clock::now();
        estimate.similar += searchHead(head, isTaken);
        estimate.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++estimate.headsTimed;
    }
    estimate.seconds *= static_cast<double>(estimate.step);
    return estimate;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace
}  // namespace kelvora

int main(int argc, char** argv) {
    using namespace kelvora;
    // The programs' allocator set-up, so that fixed costs are measured as they run.
    ReuseFreedMemory();
    std::size_t literalMax = 5000;
    unsigned threads = 2;
    int repeat = 3;
    bool withoutCountBounds = false;
    bool bands = false;
    bool peer = false;
    std::size_t peerMax = 20000;
    std::size_t estimatePlainHeads = 0;
    std::size_t estimatePeerHeads = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--literal-max" && i + 1 < argc) {
            literalMax = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--peer-max" && i + 1 < argc) {
            peerMax = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--estimate-plain" && i + 1 < argc) {
            estimatePlainHeads = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--estimate-peer" && i + 1 < argc) {
            estimatePeerHeads = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--peer") {
            peer = true;
        } else if (arg == "--bands") {
            bands = true;
        } else if (arg == "--no-count-bounds") {
            withoutCountBounds = true;
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << "usage: analysis_bench [--literal-max N] [--threads T] [--repeat R] [--no-count-bounds] [--bands] "
                     "[--peer] [--peer-max N] [--estimate-plain H] [--estimate-peer H] file...\n";
        return 2;
    }

    std::printf("%-18s %9s %12s %6s %4s %9s %9s %10s %8s %8s %8s\n", "corpus", "sentences", "pairs", "run", "thr",
                "seconds", "cpu s", "pairs/s", "peak MB", "text MB", "ratio");
    bool allSame = true;
    for (const auto& file : files) {
        const SentenceList sentences = ReadSentences(file);
        const double n = static_cast<double>(sentences.size());
        const double pairs = n * (n - 1) / 2;
        double textBytes = 0;
        for (const auto& s : sentences) textBytes += 2.0 * static_cast<double>(s.size());
        auto print = [&](const char* run, unsigned threadCount, const Measurement& m, double literalSeconds) {
            char ratio[32] = "-";
            if (literalSeconds > 0) std::snprintf(ratio, sizeof ratio, "%.0fx", literalSeconds / m.seconds);
            std::printf("%-18s %9zu %12.0f %6s %4u %9.3f %9.3f %10.3g %8.1f %8.1f %8s\n", BaseName(file).c_str(),
                        sentences.size(), pairs, run, threadCount, m.seconds, m.cpuSeconds, pairs / m.seconds,
                        static_cast<double>(m.peakKb) / 1024.0, textBytes / 1048576.0, ratio);
            std::fflush(stdout);
        };

        auto bestOf = [&](unsigned threadCount, bool countBounds = true) {
            Measurement best;
            for (int r = 0; r < repeat; ++r) {
                ComparisonStats stats;
                Measurement m = Measure([&](const HeadCallback& onHead) {
                    return FindSimilarGroupsFast(sentences, onHead, ComparisonOptions{threadCount, &stats, countBounds});
                });
                m.stats = stats;
                if (r == 0 || m.seconds < best.seconds) best = std::move(m);
            }
            return best;
        };
        const Measurement single = bestOf(1);
        const Measurement multi = bestOf(threads);
        double literalSeconds = 0;
        if (sentences.size() <= literalMax) {
            const Measurement literal =
                Measure([&](const HeadCallback& onHead) { return FindSimilarGroupsByPairs(sentences, onHead); });
            literalSeconds = literal.seconds;
            print("pairs", 1, literal, 0);
            if (!SameGroups(literal.groups, single.groups) || !SameGroups(literal.groups, multi.groups)) {
                std::printf("%s: GROUPS DIFFER from the pair loop\n", file.c_str());
                allSame = false;
            }
        }
        if (!SameGroups(single.groups, multi.groups)) {
            std::printf("%s: GROUPS DIFFER between thread counts\n", file.c_str());
            allSame = false;
        }
        print("engine", 1, single, literalSeconds);
        print("engine", threads, multi, literalSeconds);
        if (peer && sentences.size() <= peerMax) {
            const Measurement plain =
                Measure([&](const HeadCallback& onHead) { return FindSimilarGroupsByHeadLcs(sentences, onHead); });
            print("peer", 1, plain, literalSeconds);
            std::printf("%-18s peer on 1 thread: %.3f s (%.3f s CPU), %.1fx the engine's time on 1 thread, %.1fx on "
                        "%u threads (CPU: %.1fx, %.1fx)\n",
                        "", plain.seconds, plain.cpuSeconds, plain.seconds / single.seconds, plain.seconds / multi.seconds,
                        threads, plain.cpuSeconds / single.cpuSeconds, plain.cpuSeconds / multi.cpuSeconds);
            std::fflush(stdout);
            if (!SameGroups(plain.groups, single.groups)) {
                std::printf("%s: GROUPS DIFFER from the peer\n", file.c_str());
                allSame = false;
            }
        }
        auto printEstimate = [&](const char* loop, const Estimate& estimate) {
            std::printf("%-18s %s estimated from %zu heads (1 in %zu of the groups' heads, %zu similar pairs): %.2f s, "
                        "%.1fx the engine's time on 1 thread, %.1fx on %u threads\n",
                        "", loop, estimate.headsTimed, estimate.step, estimate.similar, estimate.seconds,
                        estimate.seconds / single.seconds, estimate.seconds / multi.seconds, threads);
            std::fflush(stdout);
        };
        if (estimatePlainHeads != 0) {
            const PairRule rule;
            auto searchHead = [&](std::size_t head, auto&& isTaken) {
                std::size_t similar = 0;
                for (std::size_t candidate = head + 1; candidate < sentences.size(); ++candidate) {
                    if (!isTaken(candidate) && AreSimilar(sentences[head], sentences[candidate], rule)) ++similar;
                }
                return similar;
            };
            printEstimate("plain loop", EstimateFromHeads(sentences, single.groups, estimatePlainHeads, searchHead));
        }
        if (estimatePeerHeads != 0) {
            PeerHead peerHead;
            auto searchHead = [&](std::size_t head, auto&& isTaken) {
                std::size_t similar = 0;
                peerHead.Search(sentences, head, isTaken, [&similar](std::size_t) { ++similar; });
                return similar;
            };
            printEstimate("peer", EstimateFromHeads(sentences, single.groups, estimatePeerHeads, searchHead));
        }
        if (withoutCountBounds) {
            const Measurement plain = bestOf(1, false);
            if (!SameGroups(single.groups, plain.groups)) {
                std::printf("%s: GROUPS DIFFER without count bounds\n", file.c_str());
                allSame = false;
            }
            print("nocnt", 1, plain, literalSeconds);
        }
        if (bands) {
            double best = 0;
            double bestCpu = 0;
            std::vector<SimilarityBand> found;
            for (int r = 0; r < repeat; ++r) {
                const auto start = std::chrono::steady_clock::now();
                const std::clock_t cpuStart = std::clock();
                ComparisonStats bandStats;
                found = FindBestEarlierBands(sentences, ComparisonOptions{threads, &bandStats}, &multi.groups);
                if (r == 0) {
                    std::printf("%-18s bands: %zu earlier partners of a fitting length, %zu rejected by character "
                                "counts, %zu LCS runs\n",
                                "", bandStats.lengthMatched, bandStats.countRejected, bandStats.lcsRuns);
                }
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (r == 0 || seconds < best) {
                    best = seconds;
                    bestCpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
                }
            }
            std::size_t perBand[SimilarityBandCount] = {};
            for (auto band : found) ++perBand[static_cast<std::size_t>(band)];
            std::printf("%-18s bands on %u threads: %.3f s (%.3f s CPU), %.2f times the grouping on %u threads; "
                        "sentences per band %zu / %zu / %zu / %zu / %zu / %zu\n",
                        "", threads, best, bestCpu, best / multi.seconds, threads, perBand[0], perBand[1], perBand[2],
                        perBand[3], perBand[4], perBand[5]);
            if (sentences.size() <= literalMax && found != FindBestEarlierBandsByPairs(sentences, MaxComparedLength)) {
                std::printf("%s: BANDS DIFFER from the pair loop\n", file.c_str());
                allSame = false;
            }
        }
        std::size_t grouped = 0;
        for (const auto& g : single.groups) grouped += g.members.empty() ? 0 : 1 + g.members.size();
        const auto& st = multi.stats;
        std::printf("%-18s %zu groups, %zu sentences in groups; of %.0f pairs: %zu of a fitting length, %zu of them "
                    "taken, %zu rejected by character counts, %zu LCS runs (%zu similar); %zu heads searched, %zu "
                    "of them in vain\n",
                    "", single.groups.size(), grouped, pairs, st.lengthMatched, st.taken, st.countRejected, st.lcsRuns,
                    st.similar, st.headsComputed, st.headsWasted);
    }
    return allSame ? 0 : 1;
}
