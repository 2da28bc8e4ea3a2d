#include "analysis/ComparisonEngine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <string_view>
#include <thread>

#include "analysis/LcsBitParallel.h"
#include "analysis/LcsEightLanes.h"
#include "analysis/SentenceSimilarity.h"
#include "base/LargeBuffers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvora {
namespace {

constexpr std::uint32_t NoPosition = UINT32_MAX;

// Which lengths can meet under the decision's rule. A similar pair of lengths m <= n needs
// 2bL >= a(m + n) for the threshold a / b, with L <= m, hence (2b - a)m >= an, and m + n <= the
// longest total compared. So a sentence of length h only meets partners from ceil(ah / (2b - a))
// to min(floor((2b - a)h / a), maxTotal - h) units long. At 0.8 that is ceil(2h / 3) to
// floor(3h / 2).
class LengthRule {
public:
    LengthRule(const PairRule& rule, const SentenceList& sentences)
        : rule_(rule), numerator_(rule.threshold.numerator),
          spread_(std::uint64_t{2} * rule.threshold.denominator - rule.threshold.numerator) {
        std::size_t longestSentence = 0;
        for (const auto& sentence : sentences) longestSentence = std::max(longestSentence, sentence.size());
        std::size_t length = 0;
        while (length < longestSentence && ShortestPartner(length + 1) <= LongestPartner(length + 1)) ++length;
        longestComparable_ = length;
        // The need of every total two comparable sentences can have (up to a bound, for very long
        // ones when long pairs are compared): a division per head and partner length otherwise.
        needOf_.resize(std::min<std::size_t>(2 * longestComparable_ + 1, std::size_t{1} << 16));
        for (std::size_t total = 0; total < needOf_.size(); ++total) {
            needOf_[total] = static_cast<std::uint32_t>(SimilarLcsNeeded(total, rule_.threshold));
        }
    }

    std::size_t ShortestPartner(std::size_t length) const { return ShortestPartner(length, numerator_, spread_); }
    std::size_t LongestPartner(std::size_t length) const { return LongestPartner(length, numerator_, spread_, rule_.maxTotal); }
    std::size_t MaxTotal() const { return rule_.maxTotal; }

    static std::size_t ShortestPartner(std::size_t length, std::uint64_t numerator, std::uint64_t spread) {
        return static_cast<std::size_t>((numerator * length + spread - 1) / spread);
    }
    static std::size_t LongestPartner(std::size_t length, std::uint64_t numerator, std::uint64_t spread, std::size_t maxTotal) {
        if (length >= maxTotal) return 0;
        return static_cast<std::size_t>(std::min<std::uint64_t>(spread * length / numerator, maxTotal - length));
    }
    static std::uint64_t Spread(const ThresholdFraction& threshold) {
        return std::uint64_t{2} * threshold.denominator - threshold.numerator;
    }
    // Longer sentences can never be similar to anything; they head groups of their own.
    std::size_t LongestComparable() const { return longestComparable_; }
    std::size_t Need(std::size_t totalLength) const {
        return totalLength < needOf_.size() ? needOf_[totalLength] : SimilarLcsNeeded(totalLength, rule_.threshold);
    }

private:
    PairRule rule_;
    std::uint64_t numerator_;
    std::uint64_t spread_;
    std::size_t longestComparable_ = 0;
    std::vector<std::uint32_t> needOf_;
};

// Character counts per sentence, characters folded into bins. The sum over bins of the smaller
// count bounds the LCS from above, since every matched pair of characters falls into one bin. Two
// sizes: 32 bins reject nearly all pairs while reading half the memory (16 bins let through a
// quarter of the English pairs, 32 bins about a twentieth); 64 bins reject most of the rest.
// Frequent characters get bins of their own (ids are handed out by falling frequency); rare ones
// share.
template <std::size_t Bins>
struct alignas(Bins) CharacterCounts {
    static constexpr std::size_t BinCount = Bins;
    static constexpr std::size_t BinOf(std::uint16_t id) { return id % Bins; }
    std::uint8_t counts[Bins];
};
using CountSummary = CharacterCounts<32>;
using Histogram = CharacterCounts<64>;
// Only the band search of a report keeps these: at its low floor (50 %) many pairs pass the
// 64-bin bound, and the wider one spares a share of them the LCS.
using WideHistogram = CharacterCounts<256>;
static_assert(Histogram::BinCount == 2 * CountSummary::BinCount, "a summary bin is two histogram bins");

// The summaries of eight consecutive positions as the scan reads them: row g holds bins 8g to 8g + 7
// of each (position 8q + j at bytes 8j to 8j + 7), so that a sum of absolute differences of a row
// against the head's eight bins, repeated, gives the eight positions' partial sums in order, and
// three adds give their totals, without moving anything across the vector.
struct alignas(64) SummaryGroup {
    static constexpr std::size_t Positions = 8;
    static constexpr std::size_t BinsPerRow = CountSummary::BinCount / 4;
    std::uint8_t rows[4][Positions * BinsPerRow];

    CountSummary At(std::size_t lane) const {
        CountSummary summary;
        for (std::size_t g = 0; g < 4; ++g) {
            std::copy_n(rows[g] + lane * BinsPerRow, BinsPerRow, summary.counts + g * BinsPerRow);
        }
        return summary;
    }
    void Set(std::size_t lane, const CountSummary& summary) {
        for (std::size_t g = 0; g < 4; ++g) {
            std::copy_n(summary.counts + g * BinsPerRow, BinsPerRow, rows[g] + lane * BinsPerRow);
        }
    }
};
static_assert(sizeof(SummaryGroup) == 256, "four rows of one 64-byte vector");

template <std::size_t Bins>
std::size_t CountBound(const CharacterCounts<Bins>& a, const CharacterCounts<Bins>& b) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    for (std::size_t offset = 0; offset < Bins; offset += 16) {
        const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(a.counts + offset));
        const __m128i y = _mm_load_si128(reinterpret_cast<const __m128i*>(b.counts + offset));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_min_epu8(x, y), zero));
    }
    return static_cast<std::size_t>(_mm_cvtsi128_si64(sum)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
#else
    std::size_t bound = 0;
    for (std::size_t bin = 0; bin < Bins; ++bin) bound += std::min(a.counts[bin], b.counts[bin]);
    return bound;
#endif
}

// A count past 255 does not fit a bin; a sentence with one is not filtered by that bound.
constexpr std::uint8_t SummaryUsable = 1;
constexpr std::uint8_t HistogramUsable = 2;
constexpr std::uint8_t WideUsable = 4;

// A text's counts in Bins bins. Two tables take the even and the odd units: a frequent character
// then does not make every increment wait for the one before it.
template <std::size_t Bins>
void CountBins(const std::uint16_t* ids, std::size_t length, std::uint16_t (&counts)[Bins]) {
    std::uint16_t odd[Bins] = {};
    std::fill_n(counts, Bins, 0);
    std::size_t k = 0;
    for (; k + 2 <= length; k += 2) {
        ++counts[CharacterCounts<Bins>::BinOf(ids[k])];
        ++odd[CharacterCounts<Bins>::BinOf(ids[k + 1])];
    }
    if (k < length) ++counts[CharacterCounts<Bins>::BinOf(ids[k])];
    for (std::size_t bin = 0; bin < Bins; ++bin) counts[bin] = static_cast<std::uint16_t>(counts[bin] + odd[bin]);
}

// The counts as bytes; false when one exceeds 255 (it is stored as 255). The largest count is kept
// apart from the stores so that the loop runs on vectors.
template <std::size_t Bins>
bool StoreCounts(const std::uint16_t (&counts)[Bins], CharacterCounts<Bins>& out) {
    std::uint16_t largest = 0;
    for (std::size_t bin = 0; bin < Bins; ++bin) {
        largest = std::max(largest, counts[bin]);
        out.counts[bin] = static_cast<std::uint8_t>(std::min<std::uint16_t>(counts[bin], 255));
    }
    return largest <= 255;
}

template <std::size_t Bins>
bool FillCounts(const std::uint16_t* ids, std::size_t length, CharacterCounts<Bins>& out) {
    std::uint16_t counts[Bins];
    CountBins(ids, length, counts);
    return StoreCounts(counts, out);
}

// The counts of Bins / 2 bins from those of Bins: as a bin is the id modulo the bin count, bin b
// of the narrower counts is bins b and b + Bins / 2 of the wider.
template <std::size_t Bins>
void FoldCounts(const std::uint16_t (&wide)[Bins], std::uint16_t (&narrow)[Bins / 2]) {
    for (std::size_t bin = 0; bin < Bins / 2; ++bin) narrow[bin] = static_cast<std::uint16_t>(wide[bin] + wide[bin + Bins / 2]);
}

// For every sentence, the index of its first identical occurrence (itself for the first one), for
// the sentences that are similar to an identical copy: not empty, and two of them within the
// longest total compared. Others map to themselves. Hashes sorted, then equal texts told apart
// within each run of equal hashes: 12 bytes per sentence, no hash table of strings.
std::vector<std::uint32_t> FirstOccurrences(const SentenceList& sentences, std::size_t maxTotal) {
    const std::size_t count = sentences.size();
    std::vector<std::uint32_t> first(count);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> hashed;
    hashed.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        first[index] = static_cast<std::uint32_t>(index);
        const auto& sentence = sentences[index];
        if (sentence.empty() || 2 * sentence.size() > maxTotal) continue;
        hashed.emplace_back(std::hash<std::u16string_view>{}(sentence), static_cast<std::uint32_t>(index));
    }
    std::sort(hashed.begin(), hashed.end());
    for (std::size_t run = 0; run < hashed.size();) {
        std::size_t end = run + 1;
        while (end < hashed.size() && hashed[end].first == hashed[run].first) ++end;
        // Within the run in index order; each sentence looks for an equal one among the run's
        // earlier distinct texts (almost always one).
        for (std::size_t k = run + 1; k < end; ++k) {
            const std::uint32_t index = hashed[k].second;
            for (std::size_t earlier = run; earlier < k; ++earlier) {
                const std::uint32_t candidate = hashed[earlier].second;
                if (first[candidate] == candidate && sentences[candidate] == sentences[index]) {
                    first[index] = candidate;
                    break;
                }
            }
        }
        run = end;
    }
    return first;
}

// 1 for the sentences that are later copies of an earlier one (FirstOccurrences), 0 for the rest.
std::vector<std::uint8_t> LaterCopies(const std::vector<std::uint32_t>& firstOf) {
    std::vector<std::uint8_t> copies(firstOf.size(), 0);
    for (std::size_t index = 0; index < firstOf.size(); ++index) copies[index] = firstOf[index] != index ? 1 : 0;
    return copies;
}

// A zeroed table with an entry for every UTF-16 unit, zeroed by the system rather than cleared, so
// that only the pages holding the units a text has are ever touched (each fresh page is a fault,
// and a list of a few thousand sentences has few distinct units).
template <typename Entry>
std::unique_ptr<Entry[], void (*)(void*)> UnitTable() {
    auto* table = static_cast<Entry*>(std::calloc(65536, sizeof(Entry)));
    if (table == nullptr) throw std::bad_alloc();
    return {table, std::free};
}

// Sizes a fresh array of the corpus, asking for huge pages before its elements are first written
// (on a large list each array is tens of megabytes, scanned many times over).
template <typename Array>
void SizeLarge(Array& array, std::size_t size) {
    ReserveLarge(array, size);
    array.resize(size);
}

// The sentences that can be similar to anything, re-laid for scanning: ordered by length, then by
// index, text as dense character ids (frequent characters first) in one block. Read-only once
// built, shared by all threads.
class Corpus {
public:
    // Sentences whose leftOut entry is set are not laid out (they take no position).
    // The per-position work (ids, summaries, counts) is shared out over `threads` threads.
    Corpus(const SentenceList& sentences, const LengthRule& rule, bool wideHistograms = false,
           const std::vector<std::uint8_t>* leftOut = nullptr, unsigned threads = 1)
        : longestComparable_(rule.LongestComparable()) {
        const std::size_t count = sentences.size();
        positionOf_.assign(count, NoPosition);
        lengthStart_.assign(longestComparable_ + 2, 0);
        auto laidOut = [&](std::size_t index) {
            return IsComparable(sentences[index]) && (leftOut == nullptr || (*leftOut)[index] == 0);
        };
        // Character frequencies for the dense ids below, counted in list order, where the sentences
        // lie one after another in memory; the units met are listed as they first come.
        const auto frequency = UnitTable<std::uint32_t>();
        std::vector<std::uint16_t> byFrequency;
        for (std::size_t index = 0; index < count; ++index) {
            if (!laidOut(index)) continue;
            ++lengthStart_[sentences[index].size() + 1];
            for (char16_t unit : sentences[index]) {
                if (frequency[unit]++ == 0) byFrequency.push_back(unit);
            }
        }
        for (std::size_t length = 1; length < lengthStart_.size(); ++length) lengthStart_[length] += lengthStart_[length - 1];
        const std::size_t positions = lengthStart_.back();
        indexAt_.resize(positions);
        textStart_.resize(positions + 1);
        {
            std::vector<std::uint32_t> fill(lengthStart_.begin(), lengthStart_.end() - 1);
            for (std::size_t index = 0; index < count; ++index) {
                const auto& sentence = sentences[index];
                if (!laidOut(index)) continue;
                const std::uint32_t position = fill[sentence.size()]++;
                indexAt_[position] = static_cast<std::uint32_t>(index);
                positionOf_[index] = position;
            }
        }

        // All positions of one length hold texts of that length.
        std::size_t totalUnits = 0;
        for (std::size_t length = 1; length + 1 < lengthStart_.size(); ++length) {
            for (std::size_t position = lengthStart_[length]; position < lengthStart_[length + 1]; ++position) {
                textStart_[position] = totalUnits;
                totalUnits += length;
            }
        }
        textStart_[positions] = totalUnits;

        // Dense ids by falling frequency, so that the frequent characters own histogram bins and
        // sit together in the mask tables; equally frequent ones in the order of their units.
        std::sort(byFrequency.begin(), byFrequency.end());
        std::stable_sort(byFrequency.begin(), byFrequency.end(),
                         [&](std::uint16_t x, std::uint16_t y) { return frequency[x] > frequency[y]; });
        const auto idOf = UnitTable<std::uint16_t>();
        for (std::size_t id = 0; id < byFrequency.size(); ++id) idOf[byFrequency[id]] = static_cast<std::uint16_t>(id);
        alphabetSize_ = std::max<std::size_t>(byFrequency.size(), 1);

        // The streamed LCS lanes read a few units past a text's end.
        SizeLarge(text_, totalUnits + LcsStreamedPadding);
        SizeLarge(summaries_, (positions + SummaryGroup::Positions - 1) / SummaryGroup::Positions);
        SizeLarge(histograms_, positions);
        if (wideHistograms) SizeLarge(wide_, positions);
        usable_.resize(positions);
        const auto fill = [&](std::size_t from, std::size_t to) {
            // In length order the sentences are scattered over memory: each one's string is asked
            // for a few positions ahead, and its text a few positions later.
            constexpr std::size_t FetchAhead = 8;
            for (std::size_t position = from; position < to; ++position) {
                if (position + 2 * FetchAhead < to) __builtin_prefetch(&sentences[indexAt_[position + 2 * FetchAhead]]);
                if (position + FetchAhead < to) {
                    // Every line of the text (up to 512 bytes), not only its first: each text starts
                    // a stream of its own, which the hardware's prefetcher only follows after misses.
                    const auto& ahead = sentences[indexAt_[position + FetchAhead]];
                    const char* bytes = reinterpret_cast<const char*>(ahead.data());
                    const std::size_t size = 2 * ahead.size();
                    for (std::size_t line = 0; line < size && line < 512; line += 64) __builtin_prefetch(bytes + line);
                }
                const auto& sentence = sentences[indexAt_[position]];
                std::uint16_t* out = text_.data() + textStart_[position];
                for (std::size_t k = 0; k < sentence.size(); ++k) out[k] = idOf[sentence[k]];
                // The text is counted once in 64 bins; the summary's 32 are folded from them.
                std::uint16_t counts[Histogram::BinCount];
                std::uint16_t summaryCounts[CountSummary::BinCount];
                CountBins(out, sentence.size(), counts);
                FoldCounts(counts, summaryCounts);
                CountSummary summary;
                const bool summaryFits = StoreCounts(summaryCounts, summary);
                summaries_[position / SummaryGroup::Positions].Set(position % SummaryGroup::Positions, summary);
                usable_[position] = static_cast<std::uint8_t>(
                    (summaryFits ? SummaryUsable : 0) | (StoreCounts(counts, histograms_[position]) ? HistogramUsable : 0) |
                    (wideHistograms && FillCounts(out, sentence.size(), wide_[position]) ? WideUsable : 0));
            }
        };
        // Each thread fills whole summary groups, so that no two write the same group.
        constexpr std::size_t SmallCorpus = 2048;
        const std::size_t parts = positions < SmallCorpus ? 1 : std::clamp<std::size_t>(threads, 1, 8);
        const std::size_t share = (positions / parts + SummaryGroup::Positions) / SummaryGroup::Positions * SummaryGroup::Positions;
        std::vector<std::thread> helpers;
        std::size_t from = 0;
        for (std::size_t part = 1; part < parts && from + share < positions; ++part, from += share) {
            try {
                helpers.emplace_back(fill, from, from + share);
            } catch (const std::system_error&) {
                break;  // fewer threads only cost time
            }
        }
        fill(from, positions);
        for (auto& helper : helpers) helper.join();
    }

    bool IsComparable(const std::u16string& sentence) const {
        return !sentence.empty() && sentence.size() <= longestComparable_;
    }

    std::size_t Positions() const { return indexAt_.size(); }
    std::uint32_t PositionOf(std::size_t index) const { return positionOf_[index]; }
    std::uint32_t IndexAt(std::size_t position) const { return indexAt_[position]; }
    const std::uint32_t* IndexData() const { return indexAt_.data(); }
    std::size_t LongestComparable() const { return longestComparable_; }
    // First position of the sentences of this length (lengths 1 .. LongestComparable() + 1).
    std::uint32_t LengthStart(std::size_t length) const { return lengthStart_[length]; }
    std::size_t LengthAt(std::size_t position) const { return textStart_[position + 1] - textStart_[position]; }
    // Asks for where LengthAt and TextAt look, ahead of a scattered use.
    void PrefetchStart(std::size_t position) const { __builtin_prefetch(&textStart_[position]); }
    const std::uint16_t* TextAt(std::size_t position) const { return text_.data() + textStart_[position]; }
    CountSummary SummaryAt(std::size_t position) const {
        return summaries_[position / SummaryGroup::Positions].At(position % SummaryGroup::Positions);
    }
    // The summaries of positions 8q to 8q + 7 at index q.
    const SummaryGroup* SummaryGroups() const { return summaries_.data(); }
    const Histogram& HistogramAt(std::size_t position) const { return histograms_[position]; }
    const WideHistogram& WideHistogramAt(std::size_t position) const { return wide_[position]; }
    // SummaryUsable | HistogramUsable
    const std::uint8_t& UsableCounts(std::size_t position) const { return usable_[position]; }
    std::size_t AlphabetSize() const { return alphabetSize_; }

private:
    std::size_t longestComparable_;
    std::vector<std::uint32_t> positionOf_;
    std::vector<std::uint32_t> indexAt_;
    std::vector<std::uint32_t> lengthStart_;
    std::vector<std::size_t> textStart_;
    std::vector<std::uint16_t> text_;
    std::vector<SummaryGroup> summaries_;
    std::vector<Histogram> histograms_;
    std::vector<WideHistogram> wide_;
    std::vector<std::uint8_t> usable_;
    std::size_t alphabetSize_ = 1;
};

// Taken flags by position. Only the replaying thread sets them; comparing threads read them to
// skip work. While head i is being computed the replay cannot pass it, so a flag read as set was
// set by an earlier head and skipping it is right; a flag read as clear may be stale and costs only
// a comparison whose result the replay then drops.
class TakenFlags {
public:
    explicit TakenFlags(std::size_t count) : flags_(new std::atomic<std::uint8_t>[count]) {
        for (std::size_t i = 0; i < count; ++i) flags_[i].store(0, std::memory_order_relaxed);
    }
    bool IsTaken(std::size_t position) const { return flags_[position].load(std::memory_order_relaxed) != 0; }
    void Take(std::size_t position) { flags_[position].store(1, std::memory_order_relaxed); }
    void Prefetch(std::size_t position) const { __builtin_prefetch(&flags_[position]); }

private:
    std::unique_ptr<std::atomic<std::uint8_t>[]> flags_;
};

// What one comparing thread owns: the head's character masks, cleared after every head. Kept on
// cache lines of its own, away from what other threads read.
// The scan of the band search over the 64-bin counts: the first candidate in [from, end) that the
// bound does not reject (end if none), with the rejected ones counted. Nearly all candidates are
// rejected, so the loop runs long between calls.
using HistogramScan = std::uint32_t (*)(const Histogram& head, const Histogram* histograms, const std::uint8_t* usable,
                                        std::uint8_t headUsable, std::uint32_t from, std::uint32_t end, std::size_t need,
                                        std::size_t& rejected);

std::uint32_t ScanHistograms(const Histogram& head, const Histogram* histograms, const std::uint8_t* usable,
                             std::uint8_t headUsable, std::uint32_t from, std::uint32_t end, std::size_t need,
                             std::size_t& rejected) {
    std::size_t count = 0;
    for (; from < end; ++from) {
        if ((headUsable & usable[from] & HistogramUsable) == 0 || CountBound(head, histograms[from]) >= need) break;
        ++count;
    }
    rejected = count;
    return from;
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same with 32-byte vectors, for processors that have them: half the instructions per
// candidate. Chosen at run time, so the program still runs on any x86-64.
__attribute__((target("avx2"))) std::uint32_t ScanHistogramsAvx2(const Histogram& head, const Histogram* histograms,
                                                                  const std::uint8_t* usable, std::uint8_t headUsable,
                                                                  std::uint32_t from, std::uint32_t end, std::size_t need,
                                                                  std::size_t& rejected) {
    static_assert(Histogram::BinCount == 64, "two vectors of 32 bins");
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(head.counts));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(head.counts + 32));
    const __m256i zero = _mm256_setzero_si256();
    std::size_t count = 0;
    for (; from < end; ++from) {
        if ((headUsable & usable[from] & HistogramUsable) == 0) break;
        const std::uint8_t* counts = histograms[from].counts;
        const __m256i sums = _mm256_add_epi64(
            _mm256_sad_epu8(_mm256_min_epu8(low, _mm256_load_si256(reinterpret_cast<const __m256i*>(counts))), zero),
            _mm256_sad_epu8(_mm256_min_epu8(high, _mm256_load_si256(reinterpret_cast<const __m256i*>(counts + 32))), zero));
        const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        const std::size_t bound = static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))));
        if (bound >= need) break;
        ++count;
    }
    rejected = count;
    return from;
}

// The 512-bit forms of the count scans (the band search's 64 bins, the grouping's summaries)
// need no minimum per bin: as min(h, c) = (h + c - |h - c|) / 2, the bound is
// (m + n - sum of |h - c|) / 2 for the head's and the candidate's totals m and n, and the sum of
// absolute differences is one instruction. The candidate's total is taken as its length, which
// exceeds the total of saturated counts and so only loosens the bound; against a head whose
// counts fit, no candidate needs its own check. The masked forms of the intrinsics keep GCC 12
// from warning about uninitialised values inside its own headers.
#define KELVORA_SCAN_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,popcnt")))

// Whether this processor runs the KELVORA_SCAN_TARGET functions.
bool HasScanVectors() {
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt");
}

// The most the sums of |h - c| may be for the bound to reach need; false when no candidate can.
// The sums are at most 64 * 255 and fit 16-bit words; so does the limit, capped.
KELVORA_SCAN_TARGET inline bool DifferenceLimit(std::size_t need, std::size_t total, __m128i& most) {
    if (2 * need > total) return false;
    most = _mm_set1_epi16(static_cast<short>(std::min<std::size_t>(total - 2 * need, 0x7FFF)));
    return true;
}

// Appends from + k to passed for each bit k of reached, ascending. Without branches: a branch on
// whether any of eight candidates passed is mispredicted about as often as it is taken. The store
// writes eight entries; passed has room for them as long as from + 8 <= the scan's end.
KELVORA_SCAN_TARGET inline std::uint32_t* AppendPassers(__mmask8 reached, std::uint32_t from, std::uint32_t* passed) {
    const __m256i candidates = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(from)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(passed), _mm256_maskz_compress_epi32(reached, candidates));
    return passed + __builtin_popcount(reached);
}

// The eight partial sums of |h - c| of one candidate's histogram.
KELVORA_SCAN_TARGET inline __m512i PartialDifferences(__m512i head, const Histogram& candidate) {
    return _mm512_sad_epu8(head, _mm512_load_si512(candidate.counts));
}

// Four vectors of partial sums (each at most 2040) packed into the 16-bit fields of one, vector f
// in field f of every quadword, so that later adds and one comparison serve all four.
KELVORA_SCAN_TARGET inline __m512i PackFour(__m512i first, __m512i second, __m512i third, __m512i fourth) {
    return _mm512_ternarylogic_epi64(first, _mm512_maskz_slli_epi64(0xFF, second, 16),
                                     _mm512_or_si512(_mm512_maskz_slli_epi64(0xFF, third, 32),
                                                     _mm512_maskz_slli_epi64(0xFF, fourth, 48)),
                                     0xFE);
}

// Each quadword plus its neighbours: within each 256-bit half, every quadword then holds the sum
// of the half's four.
KELVORA_SCAN_TARGET inline __m512i AddWithinHalves(__m512i packed) {
    const __m512i pairs = _mm512_add_epi16(packed, _mm512_maskz_shuffle_epi32(0xFFFF, packed, _MM_PERM_BADC));
    return _mm512_add_epi16(pairs, _mm512_maskz_shuffle_i64x2(0xFF, pairs, pairs, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Four candidates' partial sums packed and added across all eight quadwords, so that every
// quadword holds the four sums: a third of the shuffles that reducing each vector on its own takes.
KELVORA_SCAN_TARGET inline __m512i FourDifferences(__m512i head, const Histogram& first, const Histogram& second,
                                                   const Histogram& third, const Histogram& fourth) {
    const __m512i halves = AddWithinHalves(PackFour(PartialDifferences(head, first), PartialDifferences(head, second),
                                                    PartialDifferences(head, third), PartialDifferences(head, fourth)));
    return _mm512_add_epi16(halves, _mm512_maskz_shuffle_i64x2(0xFF, halves, halves, _MM_SHUFFLE(1, 0, 3, 2)));
}

// Which of eight candidates' sums (the first four in `low`, the last four in `high`) are at most
// `most`, bit k for candidate k.
KELVORA_SCAN_TARGET inline __mmask8 EightWithin(__m512i low, __m512i high, __m512i most) {
    // Quadword 0 with the first four sums, quadword 1 with the last four: words 0-7 in order.
    return static_cast<__mmask8>(_mm512_mask_cmple_epu16_mask(0xFF, _mm512_mask_blend_epi64(0x02, low, high), most));
}

// The band search's 64-bin scan for processors with 512-bit vectors: every candidate in [from, end)
// that the bound lets through, appended to passed (which has room for end - from more); one vector
// per candidate, eight per step. Only for a head whose counts fit.
using HistogramCollect = std::uint32_t* (*)(const Histogram& head, const Histogram* histograms, std::uint32_t from,
                                            std::uint32_t end, std::size_t need, std::size_t total,
                                            std::uint32_t* passed);

KELVORA_SCAN_TARGET std::uint32_t* CollectHistogramsAvx512(const Histogram& head, const Histogram* histograms,
                                                           std::uint32_t from, std::uint32_t end, std::size_t need,
                                                           std::size_t total, std::uint32_t* passed) {
    static_assert(Histogram::BinCount == 64, "one vector of 64 bins");
    const __m512i counts = _mm512_load_si512(head.counts);
    __m128i limit;
    if (!DifferenceLimit(need, total, limit)) return passed;
    const __m512i most = _mm512_maskz_broadcastw_epi16(~0u, limit);
    for (; from + 8 <= end; from += 8) {
        const Histogram* eight = histograms + from;
        passed = AppendPassers(EightWithin(FourDifferences(counts, eight[0], eight[1], eight[2], eight[3]),
                                           FourDifferences(counts, eight[4], eight[5], eight[6], eight[7]), most),
                               from, passed);
    }
    for (; from < end; ++from) {
        if (CountBound(head, histograms[from]) >= need) *passed++ = from;
    }
    return passed;
}

// The grouping's second count bound, for the candidates that passed the summaries: of
// candidates[0, count), those whose 64-bin bound reaches need, appended to kept (which has room for
// count + 8 more). Only for a head whose counts fit, as above.
using HistogramFilter = std::uint32_t* (*)(const Histogram& head, const Histogram* histograms,
                                           const std::uint32_t* candidates, std::size_t count, std::size_t need,
                                           std::size_t total, std::uint32_t* kept);

KELVORA_SCAN_TARGET std::uint32_t* FilterHistogramsAvx512(const Histogram& head, const Histogram* histograms,
                                                          const std::uint32_t* candidates, std::size_t count,
                                                          std::size_t need, std::size_t total, std::uint32_t* kept) {
    static_assert(Histogram::BinCount == 64, "one vector of 64 bins");
    const __m512i counts = _mm512_load_si512(head.counts);
    __m128i limit;
    if (!DifferenceLimit(need, total, limit)) return kept;
    const __m512i most = _mm512_maskz_broadcastw_epi16(~0u, limit);
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const std::uint32_t* eight = candidates + k;
        const __mmask8 reached = EightWithin(
            FourDifferences(counts, histograms[eight[0]], histograms[eight[1]], histograms[eight[2]], histograms[eight[3]]),
            FourDifferences(counts, histograms[eight[4]], histograms[eight[5]], histograms[eight[6]], histograms[eight[7]]),
            most);
        const __m256i indexes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(eight));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept), _mm256_maskz_compress_epi32(reached, indexes));
        kept += __builtin_popcount(reached);
    }
    for (; k < count; ++k) {
        if (CountBound(head, histograms[candidates[k]]) >= need) *kept++ = candidates[k];
    }
    return kept;
}

HistogramFilter PickHistogramFilter(unsigned vectorBits) {
    return vectorBits >= 512 && HasScanVectors() ? FilterHistogramsAvx512 : nullptr;
}

HistogramCollect PickHistogramCollect(unsigned vectorBits) {
    return vectorBits >= 512 && HasScanVectors() ? CollectHistogramsAvx512 : nullptr;
}

HistogramScan PickHistogramScan(unsigned vectorBits) {
    return vectorBits >= 256 && __builtin_cpu_supports("avx2") ? ScanHistogramsAvx2 : ScanHistograms;
}
#else
HistogramScan PickHistogramScan(unsigned) { return ScanHistograms; }
using HistogramCollect = std::uint32_t* (*)(const Histogram&, const Histogram*, std::uint32_t, std::uint32_t, std::size_t,
                                            std::size_t, std::uint32_t*);
HistogramCollect PickHistogramCollect(unsigned) { return nullptr; }
using HistogramFilter = std::uint32_t* (*)(const Histogram&, const Histogram*, const std::uint32_t*, std::size_t, std::size_t,
                                           std::size_t, std::uint32_t*);
HistogramFilter PickHistogramFilter(unsigned) { return nullptr; }
#endif

// The grouping's scan over the 32-bin summaries of one length's candidates: the candidates in
// [from, end) whose bound reaches need, appended to passed (which has room for end - from + 16
// more). Nearly all are rejected, so this loop is where the grouping spends much of its time on
// large lists; the few that pass are checked further in a batch.
// total: the head's length and the candidates' together.
using SummaryScan = std::uint32_t* (*)(const CountSummary& head, const SummaryGroup* groups, std::uint32_t from,
                                       std::uint32_t end, std::size_t need, std::size_t total, std::uint32_t* passed);

std::uint32_t* ScanSummaries(const CountSummary& head, const SummaryGroup* groups, std::uint32_t from, std::uint32_t end,
                             std::size_t need, std::size_t /*total*/, std::uint32_t* passed) {
    for (; from < end; ++from) {
        const CountSummary candidate = groups[from / SummaryGroup::Positions].At(from % SummaryGroup::Positions);
        if (CountBound(head, candidate) >= need) *passed++ = from;
    }
    return passed;
}

// The lanes of the group starting at base that lie in [from, end).
inline unsigned LanesWithin(std::uint32_t base, std::uint32_t from, std::uint32_t end) {
    unsigned lanes = 0xFF;
    if (base < from) lanes &= 0xFFu << (from - base);
    if (end - base < SummaryGroup::Positions) lanes &= 0xFFu >> (SummaryGroup::Positions - (end - base));
    return lanes;
}

#if defined(__GNUC__) && defined(__x86_64__)
// Four positions of a group per 32-byte vector, the bound by the sum of absolute differences as
// the 512-bit form below explains: (m + n - sum of |h - c|) / 2 >= need, one instruction per row
// and half instead of a minimum and a sum. Only for a head whose counts fit.
__attribute__((target("avx2"))) std::uint32_t* ScanSummariesAvx2(const CountSummary& head, const SummaryGroup* groups,
                                                                 std::uint32_t from, std::uint32_t end, std::size_t need,
                                                                 std::size_t total, std::uint32_t* passed) {
    if (from >= end || 2 * need > total) return passed;
    __m256i heads[4];
    for (std::size_t g = 0; g < 4; ++g) {
        std::uint64_t bins;
        std::memcpy(&bins, head.counts + g * SummaryGroup::BinsPerRow, sizeof bins);
        heads[g] = _mm256_set1_epi64x(static_cast<long long>(bins));
    }
    // Passing: the sum of differences at most total - 2 need, that is below one more.
    const __m256i limit = _mm256_set1_epi64x(static_cast<long long>(total - 2 * need + 1));
    for (std::uint32_t group = from / SummaryGroup::Positions; group * SummaryGroup::Positions < end; ++group) {
        const std::uint32_t base = group * SummaryGroup::Positions;
        unsigned reached = 0;
        for (std::size_t half = 0; half < 2; ++half) {
            __m256i partial[4];
            for (std::size_t g = 0; g < 4; ++g) {
                const __m256i counts = _mm256_load_si256(reinterpret_cast<const __m256i*>(groups[group].rows[g] + 32 * half));
                partial[g] = _mm256_sad_epu8(heads[g], counts);
            }
            const __m256i sums =
                _mm256_add_epi64(_mm256_add_epi64(partial[0], partial[1]), _mm256_add_epi64(partial[2], partial[3]));
            reached |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(limit, sums))))
                       << (4 * half);
        }
        for (unsigned bits = reached & LanesWithin(base, from, end); bits != 0; bits &= bits - 1) {
            *passed++ = base + static_cast<std::uint32_t>(__builtin_ctz(bits));
        }
    }
    return passed;
}

// Eight positions per step, by the sum of absolute differences as above: one per row of the
// group, three adds, one comparison, the passers appended without a branch. The packed layout
// spares the shuffles that adding up each position's partial sums across a vector took, on the
// one port that also computes the sums.
KELVORA_SCAN_TARGET inline __mmask8 GroupWithin(const SummaryGroup& group, const __m512i* heads, __m512i most, __mmask8 lanes) {
    const __m512i sums = _mm512_add_epi64(
        _mm512_add_epi64(_mm512_sad_epu8(heads[0], _mm512_load_si512(group.rows[0])),
                         _mm512_sad_epu8(heads[1], _mm512_load_si512(group.rows[1]))),
        _mm512_add_epi64(_mm512_sad_epu8(heads[2], _mm512_load_si512(group.rows[2])),
                         _mm512_sad_epu8(heads[3], _mm512_load_si512(group.rows[3]))));
    return _mm512_mask_cmple_epu64_mask(lanes, sums, most);
}

KELVORA_SCAN_TARGET inline std::uint32_t* ScanGroup(const SummaryGroup& group, const __m512i* heads, __m512i most,
                                                    __mmask8 lanes, std::uint32_t base, std::uint32_t* passed) {
    return AppendPassers(GroupWithin(group, heads, most, lanes), base, passed);
}

KELVORA_SCAN_TARGET std::uint32_t* ScanSummariesAvx512(const CountSummary& head, const SummaryGroup* groups,
                                                       std::uint32_t from, std::uint32_t end, std::size_t need,
                                                       std::size_t total, std::uint32_t* passed) {
    if (from >= end || 2 * need > total) return passed;
    __m512i heads[4];
    for (std::size_t g = 0; g < 4; ++g) {
        std::uint64_t bins;
        std::memcpy(&bins, head.counts + g * SummaryGroup::BinsPerRow, sizeof bins);
        heads[g] = _mm512_set1_epi64(static_cast<long long>(bins));
    }
    const __m512i most = _mm512_set1_epi64(static_cast<long long>(total - 2 * need));
    std::uint32_t group = from / SummaryGroup::Positions;
    const std::uint32_t last = (end - 1) / SummaryGroup::Positions;
    // The first and the last group may hold positions outside [from, end).
    passed = ScanGroup(groups[group], heads, most, static_cast<__mmask8>(LanesWithin(group * SummaryGroup::Positions, from, end)),
                           group * SummaryGroup::Positions, passed);
    // Two groups a step: their passers are appended by one compress of sixteen entries, which
    // some processors (AMD's) take a while over.
    for (++group; group + 1 < last; group += 2) {
        const __mmask16 reached = _mm512_kunpackb(GroupWithin(groups[group + 1], heads, most, 0xFF),
                                                  GroupWithin(groups[group], heads, most, 0xFF));
        const __m512i candidates = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(group * SummaryGroup::Positions)),
                                                    _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        _mm512_storeu_si512(passed, _mm512_maskz_compress_epi32(reached, candidates));
        passed += __builtin_popcount(reached);
    }
    for (; group < last; ++group) passed = ScanGroup(groups[group], heads, most, 0xFF, group * SummaryGroup::Positions, passed);
    if (group == last) {
        passed = ScanGroup(groups[group], heads, most, static_cast<__mmask8>(LanesWithin(group * SummaryGroup::Positions, from, end)),
                           group * SummaryGroup::Positions, passed);
    }
    return passed;
}

SummaryScan PickSummaryScan(unsigned vectorBits) {
    if (vectorBits >= 512 && HasScanVectors()) return ScanSummariesAvx512;
    return vectorBits >= 256 && __builtin_cpu_supports("avx2") ? ScanSummariesAvx2 : ScanSummaries;
}
#else
SummaryScan PickSummaryScan(unsigned) { return ScanSummaries; }
#endif

class alignas(64) Comparer {
public:
    // Slot 0 is the all-zero mask of characters the head does not have; the head's distinct
    // characters take slots 1, 2, ... so the tables stay small whatever the alphabet.
    Comparer(const Corpus& corpus, const LengthRule& rule, bool countBounds)
        : corpus_(corpus), rule_(rule), countBounds_(countBounds), slotOf_(corpus.AlphabetSize(), 0) {}

    // CollectSimilar for several heads at once, into *members[k] for positions[k]. One pass over
    // each length's candidates serves every head whose partners have that length: a chunk of
    // summaries is read from memory once and scanned from the cache for each head, instead of
    // being streamed again for every head.
    void CollectSimilarBlock(const std::uint32_t* positions, std::size_t count, const TakenFlags& taken,
                             std::vector<std::uint32_t>* const* members) {
        // A block may hold no head to compute (all taken, or nothing comparable at all).
        if (count == 0) return;
        const SummaryGroup* summaries = corpus_.SummaryGroups();
        const Histogram* histograms = &corpus_.HistogramAt(0);
        block_.clear();
        std::size_t lowest = SIZE_MAX;
        std::size_t highest = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t position = positions[k];
            const std::uint8_t usable = countBounds_ ? corpus_.UsableCounts(position) : 0;
            // A head whose counts do not fit the summaries checks each candidate on its own.
            if ((usable & SummaryUsable) == 0) {
                CollectSimilar(position, taken, *members[k]);
                continue;
            }
            BlockHead blockHead;
            blockHead.position = position;
            blockHead.head = corpus_.IndexAt(position);
            blockHead.length = corpus_.LengthAt(position);
            blockHead.shortest = rule_.ShortestPartner(blockHead.length);
            blockHead.longest = std::min(rule_.LongestPartner(blockHead.length), corpus_.LongestComparable());
            blockHead.histogramUsable = (usable & HistogramUsable) != 0;
            blockHead.summary = corpus_.SummaryAt(position);
            blockHead.members = members[k];
            blockHead.members->clear();
            if (blockHead.shortest > blockHead.longest) {
                FinishHead(blockHead.position, nullptr, 0, taken, *blockHead.members);
                continue;
            }
            lowest = std::min(lowest, blockHead.shortest);
            highest = std::max(highest, blockHead.longest);
            block_.push_back(blockHead);
        }
        if (block_.empty()) return;
        if (survivors_.size() < block_.size()) survivors_.resize(block_.size());
        for (std::size_t k = 0; k < block_.size(); ++k) survivors_[k].clear();

        if (active_.size() < block_.size()) active_.resize(block_.size());
        Active* const active = active_.data();
        // The heads whose partners have the current length are bits of a set in block order
        // (FirstAfter's cursor moves forward): a head joins at its shortest partner length and
        // leaves after its longest, so each length costs its changes and its members, not a pass
        // over the whole block.
        matching_.resize(block_.size());
        joining_.resize(block_.size());
        leaving_.resize(block_.size());
        for (std::size_t k = 0; k < block_.size(); ++k) joining_[k] = leaving_[k] = static_cast<std::uint32_t>(k);
        std::sort(joining_.begin(), joining_.end(), [&](std::uint32_t x, std::uint32_t y) { return block_[x].shortest < block_[y].shortest; });
        std::sort(leaving_.begin(), leaving_.end(), [&](std::uint32_t x, std::uint32_t y) { return block_[x].longest < block_[y].longest; });
        std::uint64_t matchingSet[MaxBlock / 64] = {};
        const std::size_t setWords = (block_.size() + 63) / 64;
        std::size_t joined = 0;
        std::size_t left = 0;
        for (std::size_t partnerLength = lowest; partnerLength <= highest; ++partnerLength) {
            for (; joined < block_.size() && block_[joining_[joined]].shortest <= partnerLength; ++joined) {
                matchingSet[joining_[joined] / 64] |= std::uint64_t{1} << (joining_[joined] % 64);
            }
            for (; left < block_.size() && block_[leaving_[left]].longest < partnerLength; ++left) {
                matchingSet[leaving_[left] / 64] &= ~(std::uint64_t{1} << (leaving_[left] % 64));
            }
            const std::uint32_t start = corpus_.LengthStart(partnerLength);
            const std::uint32_t end = corpus_.LengthStart(partnerLength + 1);
            if (start == end) continue;
            std::size_t matching = 0;
            for (std::size_t word = 0; word < setWords; ++word) {
                for (std::uint64_t bits = matchingSet[word]; bits != 0; bits &= bits - 1) {
                    matching_[matching++] = static_cast<std::uint32_t>(64 * word + static_cast<std::size_t>(__builtin_ctzll(bits)));
                }
            }
            std::size_t activeCount = 0;
            std::uint32_t from = end;
            for (std::size_t m = 0; m < matching; ++m) {
                const std::size_t k = matching_[m];
                const BlockHead& blockHead = block_[k];
                const std::uint32_t begin = FirstAfter(partnerLength, blockHead.head);
                stats_.lengthMatched += end - begin;
                if (begin == end) continue;
                active[activeCount++] = {k, begin, rule_.Need(blockHead.length + partnerLength)};
                from = std::min(from, begin);
            }
            for (; from < end; from += ScanChunk) {
                const std::uint32_t to = std::min<std::uint32_t>(end, from + ScanChunk);
                // A head's passers are checked against its 64 bins only after the next head's scan:
                // their histogram lines, asked for as they were found, have arrived by then.
                PendingCheck pending;
                for (std::size_t a = 0; a < activeCount; ++a) {
                    const std::uint32_t chunkFrom = std::max(from, active[a].begin);
                    if (chunkFrom >= to) continue;
                    const BlockHead& blockHead = block_[active[a].k];
                    const std::size_t need = active[a].need;
                    std::uint32_t* const passed = pending.count != 0 && pending.passers == passed_ ? passedSpare_ : passed_;
                    const std::uint32_t* passedEnd =
                        scanSummaries_(blockHead.summary, summaries, chunkFrom, to, need, blockHead.length + partnerLength, passed);
                    const std::size_t passedCount = static_cast<std::size_t>(passedEnd - passed);
                    stats_.countRejected += (to - chunkFrom) - passedCount;
                    CheckPending(pending, histograms, taken);
                    // Without the vector filter the 64 bins are checked when the survivors are decided.
                    if (!blockHead.histogramUsable || filterHistograms_ == nullptr) {
                        KeepSurvivors(active[a].k, passed, passedEnd, taken);
                        continue;
                    }
                    for (const std::uint32_t* at = passed; at != passedEnd; ++at) __builtin_prefetch(&histograms[*at]);
                    pending = {active[a].k, need, blockHead.length + partnerLength, passed, passedCount};
                }
                CheckPending(pending, histograms, taken);
            }
        }
        for (std::size_t k = 0; k < block_.size(); ++k) {
            FilterSurvivors(k);
            DecideSurvivors(block_[k].position, survivors_[k].data(), survivors_[k].size(), taken, *block_[k].members);
            CompleteHead(*block_[k].members);
        }
    }

    // One head's passers of a chunk, waiting for the check against its 64 bins.
    struct PendingCheck {
        std::size_t k = 0;
        std::size_t need = 0;
        std::size_t total = 0;
        const std::uint32_t* passers = nullptr;
        std::size_t count = 0;
    };

    // The 64-bin check of the waiting passers, if any; those it keeps join their head's survivors.
    // As with the summaries, a saturated candidate histogram still bounds rightly.
    void CheckPending(PendingCheck& pending, const Histogram* histograms, const TakenFlags& taken) {
        if (pending.count == 0) return;
        const Histogram& headHistogram = corpus_.HistogramAt(block_[pending.k].position);
        // Into a buffer that stays in the cache: the few kept then join the list.
        const std::uint32_t* keptEnd = filterHistograms_(headHistogram, histograms, pending.passers, pending.count, pending.need,
                                                         pending.total, kept_);
        stats_.countRejected += pending.count - static_cast<std::size_t>(keptEnd - kept_);
        KeepSurvivors(pending.k, kept_, keptEnd, taken);
        pending.count = 0;
    }

    // Appends candidates to the survivors of the block's head k. A head of short sentences may keep
    // many; they are decided on the way, so that a block's lists stay small.
    void KeepSurvivors(std::size_t k, const std::uint32_t* first, const std::uint32_t* last, const TakenFlags& taken) {
        auto& survivors = survivors_[k];
        if (survivors.size() >= DecideEarlyAt) {
            FilterSurvivors(k);
            DecideSurvivors(block_[k].position, survivors.data(), survivors.size(), taken, *block_[k].members);
            survivors.clear();
        }
        survivors.insert(survivors.end(), first, last);
    }

    // The 64-bin check of the block's head k, where the processor has no vector filter for it: its
    // survivors have only passed the summaries. The histograms lie scattered and are rarely cached;
    // checked as the scan found them, nearly every one waited for memory, so they are checked in a
    // pass of their own just before the LCS, each asked for some survivors ahead.
    void FilterSurvivors(std::size_t k) {
        const BlockHead& blockHead = block_[k];
        if (filterHistograms_ != nullptr || !blockHead.histogramUsable) return;
        std::vector<std::uint32_t>& survivors = survivors_[k];
        const Histogram& head = corpus_.HistogramAt(blockHead.position);
        const Histogram* const histograms = &corpus_.HistogramAt(0);
        constexpr std::size_t FetchAhead = 16;
        const std::size_t count = survivors.size();
        for (std::size_t j = 0; j < std::min(count, FetchAhead); ++j) __builtin_prefetch(&histograms[survivors[j]]);
        std::size_t kept = 0;
        std::uint32_t nextLength = 0;
        std::size_t need = 0;
        for (std::size_t j = 0; j < count; ++j) {
            if (j + FetchAhead < count) __builtin_prefetch(&histograms[survivors[j + FetchAhead]]);
            const std::uint32_t candidate = survivors[j];
            // Ascending positions: one length after another.
            if (candidate >= nextLength) {
                const std::size_t partnerLength = corpus_.LengthAt(candidate);
                nextLength = corpus_.LengthStart(partnerLength + 1);
                need = rule_.Need(blockHead.length + partnerLength);
            }
            survivors[kept] = candidate;
            kept += CountBound(head, histograms[candidate]) >= need ? 1 : 0;
        }
        stats_.countRejected += count - kept;
        survivors.resize(kept);
    }

    // The most heads of one block. A chunk of summaries read once serves every head of the block
    // whose partners have its length; in blocks of 32 the summaries of a large list were read from
    // memory again and again (32 bytes a candidate for every few heads).
    static constexpr std::size_t MaxBlock = 1024;
    // Survivors a head of the block collects before they are decided.
    static constexpr std::size_t DecideEarlyAt = 1024;

    // The first position of this length whose sentence comes after the head in the list (within
    // one length the positions follow the list order). The heads one comparer meets come in list
    // order, so a cursor per length only moves forward: a short gallop from where the last head
    // left it, instead of a binary search over the whole length for every head.
    std::uint32_t FirstAfter(std::size_t partnerLength, std::uint32_t head) {
        const std::uint32_t* indexes = corpus_.IndexData();
        const std::uint32_t start = corpus_.LengthStart(partnerLength);
        const std::uint32_t end = corpus_.LengthStart(partnerLength + 1);
        if (lengthCursor_.size() <= partnerLength) lengthCursor_.resize(corpus_.LongestComparable() + 2, 0);
        std::uint32_t& cursor = lengthCursor_[partnerLength];
        // A head earlier than the last one (or the first visit): from the length's start.
        if (cursor < start || cursor > end || (cursor > start && indexes[cursor - 1] > head)) cursor = start;
        // Everything before low is at most head; high is end or past head.
        std::uint32_t low = cursor;
        std::uint32_t high = cursor;
        for (std::uint32_t step = 1; high < end && indexes[high] <= head; step *= 2) {
            low = high + 1;
            high = static_cast<std::uint32_t>(std::min<std::size_t>(end, std::size_t{high} + step));
        }
        cursor = static_cast<std::uint32_t>(std::upper_bound(indexes + low, indexes + high, head) - indexes);
        return cursor;
    }

    // The later, not yet taken sentences similar to the head at this position, ascending, for a
    // head whose counts do not fit the summaries (or when the count bounds are off): every
    // candidate checked on its own, by the 64 bins where both sides' counts fit them.
    void CollectSimilar(std::uint32_t position, const TakenFlags& taken, std::vector<std::uint32_t>& members) {
        const std::uint32_t head = corpus_.IndexAt(position);
        const std::size_t length = corpus_.LengthAt(position);
        const std::size_t shortest = rule_.ShortestPartner(length);
        const std::size_t longest = std::min(rule_.LongestPartner(length), corpus_.LongestComparable());
        const Histogram& headHistogram = corpus_.HistogramAt(position);
        const std::uint8_t headUsable = countBounds_ ? corpus_.UsableCounts(position) : 0;
        const std::uint32_t* indexes = corpus_.IndexData();
        auto& survivors = oneByOne_;
        survivors.clear();
        for (std::size_t partnerLength = shortest; partnerLength <= longest; ++partnerLength) {
            const std::uint32_t end = corpus_.LengthStart(partnerLength + 1);
            const std::uint32_t begin = static_cast<std::uint32_t>(
                std::upper_bound(indexes + corpus_.LengthStart(partnerLength), indexes + end, head) - indexes);
            const std::size_t need = rule_.Need(length + partnerLength);
            stats_.lengthMatched += end - begin;
            for (std::uint32_t candidate = begin; candidate < end; ++candidate) {
                if ((headUsable & corpus_.UsableCounts(candidate) & HistogramUsable) != 0 &&
                    CountBound(headHistogram, corpus_.HistogramAt(candidate)) < need) {
                    ++stats_.countRejected;
                    continue;
                }
                survivors.push_back(candidate);
            }
        }
        FinishHead(position, survivors.data(), survivors.size(), taken, members);
    }

    // The band of the most similar earlier sentence of the one at this position. Partner lengths
    // are visited from the head's own length outwards, so that close matches come early and raise
    // the bar for the rest.
    // earlierEnd[p]: the first position of length p whose sentence is not earlier than the head.
    // The caller has made sure that no earlier sentence is identical to this one, so the search
    // ends once the band below exact is reached.
    SimilarityBand BestEarlierBand(std::uint32_t position, SimilarityBand known, const std::uint32_t* earlierEnd) {
        const std::size_t length = corpus_.LengthAt(position);
        const Histogram headHistogram = corpus_.HistogramAt(position);
        const std::uint8_t headUsable = countBounds_ ? corpus_.UsableCounts(position) : 0;
        std::size_t band = static_cast<std::size_t>(known);
        // An identical earlier sentence is found by the caller; the search stops below exact.
        constexpr std::size_t best = static_cast<std::size_t>(SimilarityBand::From95);
        const WideHistogram* headWide = (headUsable & WideUsable) != 0 ? &corpus_.WideHistogramAt(position) : nullptr;
        bool patternBuilt = false;
        // The lengths that can reach the next band; recomputed when the band rises.
        std::size_t windowBand = SimilarityBandCount;
        std::size_t shortest = 0;
        std::size_t longest = 0;
        for (std::size_t distance = 0; band > best; ++distance) {
            if (windowBand != band) {
                windowBand = band;
                const ThresholdFraction& target = SimilarityBandFloors[band - 1];
                const std::uint64_t spread = LengthRule::Spread(target);
                shortest = LengthRule::ShortestPartner(length, target.numerator, spread);
                longest = std::min(LengthRule::LongestPartner(length, target.numerator, spread, rule_.MaxTotal()),
                                   corpus_.LongestComparable());
            }
            // Both sides only move away from the window as the distance grows.
            const bool belowOpen = distance < length && length - distance >= shortest;
            const bool aboveOpen = length + distance <= longest;
            if (!belowOpen && !aboveOpen) break;
            for (int side = 0; side < 2 && band > best; ++side) {
                // Near the length limit even the head's own length may be too long a partner.
                if (side == 0 ? (!belowOpen || length - distance > longest) : (!aboveOpen || distance == 0)) continue;
                const std::size_t partnerLength = side == 0 ? length - distance : length + distance;
                const std::uint32_t begin = corpus_.LengthStart(partnerLength);
                const std::uint32_t end = earlierEnd[partnerLength];
                const std::size_t total = length + partnerLength;
                stats_.lengthMatched += end - begin;
                // No summary here: at the low floor of 50 % two thirds of the Japanese pairs
                // pass it, and going straight to the 64 bins measured a fifth faster.
                const Histogram* histograms = &corpus_.HistogramAt(0);
                const WideHistogram* wide = headWide != nullptr ? &corpus_.WideHistogramAt(0) : nullptr;
                const std::uint8_t* usableCounts = &corpus_.UsableCounts(0);
                // The need changes only with the band: no division per candidate.
                std::size_t need = SimilarLcsNeeded(total, SimilarityBandFloors[band - 1]);
                // The few candidates that pass the 64 bins are scattered, and their 256-bin counts
                // (four cache lines each) are rarely cached: they are fetched ahead and checked a
                // batch at a time, so that the fetches overlap.
                constexpr std::size_t Batch = 16;
                std::uint32_t passed[Batch];
                std::size_t waiting = 0;
                // A candidate whose LCS reached `tested` climbs the bands from there on.
                auto climb = [&](std::uint32_t candidate, bool reached, std::size_t tested) {
                    const std::uint16_t* text = corpus_.TextAt(candidate);
                    // The band may have risen since the test; then the new need is tested first.
                    if (!reached || (tested < need && !IsLcsAtLeast(length, text, partnerLength, need))) return;
                    do {
                        --band;
                        if (band > best) need = SimilarLcsNeeded(total, SimilarityBandFloors[band - 1]);
                    } while (band > best && IsLcsAtLeast(length, text, partnerLength, need));
                };
                auto decide = [&]() {
                    std::uint32_t compared[Batch];
                    std::size_t comparing = 0;
                    for (std::size_t k = 0; k < waiting; ++k) {
                        const std::uint32_t candidate = passed[k];
                        if ((headUsable & usableCounts[candidate] & WideUsable) != 0 &&
                            CountBound(*headWide, wide[candidate]) < need) {
                            ++stats_.countRejected;
                            continue;
                        }
                        compared[comparing++] = candidate;
                    }
                    waiting = 0;
                    if (comparing == 0) return;
                    if (!patternBuilt) {
                        SetPattern(position, true);
                        patternBuilt = true;
                    }
                    if (comparing > 1 && lanes_ && LanesTake(partnerLength)) {
                        // Up to eight at a time in the lanes of one vector, all against the same need.
                        for (std::size_t start = 0; start < comparing && band > best; start += LcsLanes) {
                            const std::size_t batch = std::min(LcsLanes, comparing - start);
                            const std::size_t tested = need;
                            bool reached[LcsLanes] = {};
                            if (tested <= std::min(length, partnerLength)) {
                                const std::uint16_t* texts[LcsLanes];
                                std::size_t lengths[LcsLanes];
                                std::size_t needs[LcsLanes];
                                for (std::size_t j = 0; j < batch; ++j) {
                                    texts[j] = corpus_.TextAt(compared[start + j]);
                                    lengths[j] = partnerLength;
                                    needs[j] = tested;
                                }
                                DecideLanes(position, length, texts, lengths, needs, batch, reached);
                            }
                            for (std::size_t j = 0; j < batch && band > best; ++j) {
                                ++stats_.lcsRuns;
                                climb(compared[start + j], reached[j], tested);
                            }
                        }
                        return;
                    }
                    // Two at a time: the two comparisons' step chains overlap in the processor.
                    std::size_t k = 0;
                    for (; k + 1 < comparing && band > best; k += 2) {
                        const std::size_t tested = need;
                        bool reached[2];
                        IsLcsAtLeastTwo(length, corpus_.TextAt(compared[k]), corpus_.TextAt(compared[k + 1]), partnerLength,
                                        tested, reached);
                        stats_.lcsRuns += 2;
                        climb(compared[k], reached[0], tested);
                        if (band > best) climb(compared[k + 1], reached[1], tested);
                    }
                    if (k < comparing && band > best) {
                        ++stats_.lcsRuns;
                        climb(compared[k], IsLcsAtLeast(length, corpus_.TextAt(compared[k]), partnerLength, need), need);
                    }
                };
                auto pass = [&](std::uint32_t candidate) {
                    if ((headUsable & usableCounts[candidate] & WideUsable) != 0) {
                        const char* counts = reinterpret_cast<const char*>(wide[candidate].counts);
                        for (std::size_t line = 0; line < sizeof(WideHistogram); line += 64) __builtin_prefetch(counts + line);
                    }
                    passed[waiting++] = candidate;
                    if (waiting == Batch) decide();
                };
                if (collectHistograms_ != nullptr && (headUsable & HistogramUsable) != 0) {
                    // A chunk at a time. A band reached within a chunk raises the need for the
                    // rest, which the later checks apply: candidates let through by the lower one
                    // cost only those checks.
                    for (std::uint32_t from = begin; from < end && band > best;) {
                        const std::uint32_t to = std::min<std::uint32_t>(end, from + ScanChunk);
                        const std::uint32_t* passedEnd =
                            collectHistograms_(headHistogram, histograms, from, to, need, length + partnerLength, passed_);
                        stats_.countRejected += (to - from) - static_cast<std::size_t>(passedEnd - passed_);
                        from = to;
                        for (const std::uint32_t* at = passed_; at != passedEnd && band > best; ++at) pass(*at);
                    }
                    decide();
                    continue;
                }
                for (std::uint32_t candidate = begin; band > best; ++candidate) {
                    std::size_t rejected = 0;
                    candidate =
                        scanHistograms_(headHistogram, histograms, usableCounts, headUsable, candidate, end, need, rejected);
                    stats_.countRejected += rejected;
                    if (candidate >= end) break;
                    pass(candidate);
                }
                decide();
            }
        }
        if (patternBuilt) SetPattern(position, false);
        return static_cast<SimilarityBand>(band);
    }

    const ComparisonStats& Stats() const { return stats_; }
    // At most vectors of this many bits where the processor has wider ones.
    void LimitVectors(unsigned vectorBits) {
        scanHistograms_ = PickHistogramScan(vectorBits);
        collectHistograms_ = PickHistogramCollect(vectorBits);
        scanSummaries_ = PickSummaryScan(vectorBits);
        filterHistograms_ = PickHistogramFilter(vectorBits);
        lanes_ = vectorBits >= 512 && HasLcsLanes();
    }

private:
    struct BlockHead {
        CountSummary summary;
        std::uint32_t position;
        std::uint32_t head;
        std::size_t length;
        std::size_t shortest;
        std::size_t longest;
        bool histogramUsable;
        std::vector<std::uint32_t>* members;
    };

    // The LCS for the candidates that passed the count bounds against the head at this position
    // (ascending positions), into members, ascending by index.
    void FinishHead(std::uint32_t position, const std::uint32_t* survivors, std::size_t count, const TakenFlags& taken,
                    std::vector<std::uint32_t>& members) {
        members.clear();
        DecideSurvivors(position, survivors, count, taken, members);
        CompleteHead(members);
    }

    // The members in order, once all of a head's survivors are decided.
    void CompleteHead(std::vector<std::uint32_t>& members) {
        std::sort(members.begin(), members.end());
        stats_.similar += members.size();
        ++stats_.headsComputed;
    }

    // The LCS for some of a head's survivors (ascending positions); the similar ones join members.
    void DecideSurvivors(std::uint32_t position, const std::uint32_t* survivors, std::size_t count, const TakenFlags& taken,
                         std::vector<std::uint32_t>& members) {
        const std::size_t length = corpus_.LengthAt(position);
        bool patternBuilt = false;
        std::size_t partnerLength = 0;
        std::uint32_t nextLength = 0;
        std::size_t need = 0;
        // The survivors are scattered over the list: their taken flags and text starts are fetched
        // some survivors ahead, or nearly every one waits for memory.
        constexpr std::size_t FetchAhead = 16;
        const auto fetch = [&](std::size_t k) {
            taken.Prefetch(survivors[k]);
            corpus_.PrefetchStart(survivors[k]);
        };
        for (std::size_t k = 0; k < std::min(count, FetchAhead); ++k) fetch(k);
        for (std::size_t k = 0; k < count; ++k) {
            if (k + FetchAhead < count) fetch(k + FetchAhead);
            const std::uint32_t candidate = survivors[k];
            if (taken.IsTaken(candidate)) {
                ++stats_.taken;
                continue;
            }
            if (candidate >= nextLength) {
                partnerLength = corpus_.LengthAt(candidate);
                nextLength = corpus_.LengthStart(partnerLength + 1);
                need = rule_.Need(length + partnerLength);
            }
            ++stats_.lcsRuns;
            if (!patternBuilt) {
                SetPattern(position, true);
                patternBuilt = true;
            }
            if (LanesTake(partnerLength)) {
                // The streamed lanes and LcsAtLeastEach take the head's candidates all at once, the
                // other lanes batches of eight.
                waiting_.push_back({candidate, partnerLength, need});
                if (lanes_ && !streamed_ && waiting_.size() == LcsLanes) DecideWaiting(position, members);
                continue;
            }
            if (IsLcsAtLeast(length, corpus_.TextAt(candidate), partnerLength, need)) {
                members.push_back(corpus_.IndexAt(candidate));
            }
        }
        if (!waiting_.empty()) DecideWaiting(position, members);
        if (patternBuilt) SetPattern(position, false);
    }

private:
    // The candidates waiting for the lanes against the head at this position; the similar ones
    // join members.
    void DecideWaiting(std::uint32_t position, std::vector<std::uint32_t>& members) {
        const std::size_t length = corpus_.LengthAt(position);
        laneTexts_.clear();
        laneLengths_.clear();
        laneNeeds_.clear();
        laneCounts_.clear();
        std::size_t count = 0;
        for (const Waiting& waiting : waiting_) {
            // The lanes want 0 < need <= both lengths; outside that the answer is plain.
            if (waiting.need == 0 || waiting.need > std::min(length, waiting.length)) {
                if (waiting.need == 0) members.push_back(corpus_.IndexAt(waiting.candidate));
                continue;
            }
            waiting_[count++] = waiting;
            laneTexts_.push_back(corpus_.TextAt(waiting.candidate));
            laneLengths_.push_back(waiting.length);
            laneNeeds_.push_back(waiting.need);
            if (!lanes_) laneCounts_.push_back(CountsOf(waiting.candidate));
        }
        waiting_.resize(count);
        if (count == 1) {
            laneReached_[0] = IsLcsAtLeast(length, laneTexts_[0], laneLengths_[0], laneNeeds_[0]);
        } else if (count > 1) {
            if (laneReachedSize_ < count) {
                laneReachedSize_ = std::max(count, 2 * laneReachedSize_);
                laneReached_ = std::make_unique<bool[]>(laneReachedSize_);
            }
            DecideLanes(position, length, laneTexts_.data(), laneLengths_.data(), laneNeeds_.data(), count,
                        laneReached_.get(), laneCounts_.empty() ? nullptr : laneCounts_.data());
        }
        for (std::size_t k = 0; k < count; ++k) {
            if (laneReached_[k]) members.push_back(corpus_.IndexAt(waiting_[k].candidate));
        }
        waiting_.clear();
    }

    // The masks of the head's characters by character id, for the scalar recurrence.
    auto HeadMasks() const {
        const std::uint32_t* slotOf = slotOf_.data();
        const std::uint64_t* masks = masks_.data();
        const std::size_t rowWords = rowWords_;
        return [slotOf, masks, rowWords](std::uint16_t id) { return masks + slotOf[id] * rowWords; };
    }

    // Sets (or clears again) the masks of the head's characters: rows of words_ words per slot, each
    // followed by zeros for LcsAtLeastEach's band windows.
    void SetPattern(std::uint32_t position, bool set) {
        const std::size_t length = corpus_.LengthAt(position);
        const std::uint16_t* text = corpus_.TextAt(position);
        words_ = (length + 63) / 64;
        rowWords_ = words_ + LcsBandMaxWords;
        if (!set && !maskless_) {
            for (std::size_t k = 0; k < length; ++k) {
                std::uint32_t& slot = slotOf_[text[k]];
                if (slot == 0) continue;  // cleared at an earlier unit of the same character
                std::fill_n(masks_.begin() + static_cast<std::ptrdiff_t>(slot * rowWords_), words_, 0);
                if (streamed_) std::fill_n(idMasks_.begin() + static_cast<std::ptrdiff_t>(text[k] * idRowWords_), words_, 0);
                slot = 0;
            }
            streamed_ = false;
            return;
        }
        if (!set && maskless_) {
            maskless_ = false;
            return;
        }
        std::uint32_t slots = 0;
        for (std::size_t k = 0; k < length; ++k) {
            std::uint32_t& slot = slotOf_[text[k]];
            if (slot == 0) slot = ++slots;
        }
        if ((slots + 1) * rowWords_ > MaxMaskWords) {
            // A head of many thousand units with many distinct characters (only when long pairs are
            // compared): its masks would take too much memory; such pairs take the O(NP) measure.
            for (std::size_t k = 0; k < length; ++k) slotOf_[text[k]] = 0;
            maskless_ = true;
            patternText_.assign(text, text + length);
            return;
        }
        slotCount_ = slots;
        // Slot 0 and one per distinct character; the table only grows, and is all zero between heads.
        if (masks_.size() < (slots + 1) * rowWords_) masks_.resize((slots + 1) * rowWords_, 0);
        for (std::size_t k = 0; k < length; ++k) masks_[slotOf_[text[k]] * rowWords_ + k / 64] |= std::uint64_t{1} << (k % 64);
        // A short head also gets masks by character id, for the lanes that stream the candidates.
        streamed_ = lanes_ && words_ <= LcsStreamedMaxWords;
        if (streamed_) {
            if (idMasks_.empty()) idMasks_.assign(corpus_.AlphabetSize() * LcsStreamedRowWords(64 * LcsStreamedMaxWords), 0);
            idRowWords_ = LcsStreamedRowWords(length);
            for (std::size_t k = 0; k < length; ++k) idMasks_[text[k] * idRowWords_ + k / 64] |= std::uint64_t{1} << (k % 64);
        }
        if (!lanes_) SetSuffixCounts(text, length);
    }

    // The counts of the head's units from every eighth one on, for LcsAtLeastEach's count bound.
    void SetSuffixCounts(const std::uint16_t* text, std::size_t length) {
        static_assert(LcsCountBins == CountSummary::BinCount, "the lanes read the texts' summaries");
        suffixCounts_.resize((length / 8 + 1) * LcsCountBins);
        std::uint16_t counts[LcsCountBins] = {};
        for (std::size_t k = length + 1; k-- > 0;) {
            if (k % 8 == 0) {
                std::uint8_t* out = suffixCounts_.data() + (k / 8) * LcsCountBins;
                for (std::size_t bin = 0; bin < LcsCountBins; ++bin) {
                    out[bin] = static_cast<std::uint8_t>(std::min<std::uint16_t>(counts[bin], 255));
                }
            }
            if (k > 0) ++counts[CountSummary::BinOf(text[k - 1])];
        }
    }

    // A candidate's 32-bin counts as the lanes read them (a row of its summary group), or null
    // where a count does not fit a byte.
    const std::uint8_t* CountsOf(std::uint32_t position) const {
        if ((corpus_.UsableCounts(position) & SummaryUsable) == 0) return nullptr;
        const SummaryGroup& group = corpus_.SummaryGroups()[position / SummaryGroup::Positions];
        return &group.rows[0][(position % SummaryGroup::Positions) * SummaryGroup::BinsPerRow];
    }

    // Whether the grouping's candidates of this length against the current head are decided together
    // (DecideLanes): in the vector lanes where the processor has them, by LcsAtLeastEach elsewhere.
    bool LanesTake(std::size_t partnerLength) const {
        if (maskless_) return false;
        if (!lanes_) return true;
        return streamed_ || LcsLanesRows(slotCount_, partnerLength) <= LcsLanesMaxRows;
    }

    // LcsAtLeastEight or its streamed form, whichever the head allows, or LcsAtLeastEach without the
    // vector lanes; there textCounts (as CountsOf gives them, may be null) adds the count bound.
    void DecideLanes(std::uint32_t position, std::size_t length, const std::uint16_t* const* texts, const std::size_t* lengths,
                     const std::size_t* needs, std::size_t count, bool* reached, const std::uint8_t* const* textCounts = nullptr) {
        if (!lanes_) {
            LcsStreamedCounts counts;
            counts.patternSuffixes = suffixCounts_.data();
            counts.texts = textCounts;
            counts.textRowStride = sizeof(SummaryGroup::rows[0]);
            LcsAtLeastEach(length, texts, lengths, needs, count, HeadMasks(), textCounts != nullptr ? &counts : nullptr,
                           reached);
        } else if (streamed_) {
            LcsAtLeastStreamed(idMasks_.data(), length, texts, lengths, needs, count, reached);
        } else {
            LcsAtLeastEight(corpus_.TextAt(position), length, slotCount_, slotOf_.data(), texts, lengths, needs, count,
                            laneTable_, reached);
        }
    }

    bool IsLcsAtLeast(std::size_t patternLength, const std::uint16_t* text, std::size_t textLength, std::size_t need) {
        if (maskless_) {
            textCopy_.assign(text, text + textLength);
            return LcsLength(patternText_.data(), patternLength, textCopy_.data(), textLength) >= need;
        }
        return LcsAtLeast(patternLength, text, textLength, need, HeadMasks());
    }

    // Both texts of this length against the head, into reached.
    void IsLcsAtLeastTwo(std::size_t patternLength, const std::uint16_t* first, const std::uint16_t* second,
                         std::size_t textLength, std::size_t need, bool reached[2]) {
        if (maskless_) {
            reached[0] = IsLcsAtLeast(patternLength, first, textLength, need);
            reached[1] = IsLcsAtLeast(patternLength, second, textLength, need);
            return;
        }
        const std::uint16_t* const texts[2] = {first, second};
        const std::size_t lengths[2] = {textLength, textLength};
        const std::size_t needs[2] = {need, need};
        LcsAtLeastTwo(patternLength, texts, lengths, needs, HeadMasks(), reached);
    }

    const Corpus& corpus_;
    const LengthRule& rule_;
    const bool countBounds_;
    HistogramScan scanHistograms_ = PickHistogramScan(512);
    HistogramCollect collectHistograms_ = PickHistogramCollect(512);
    SummaryScan scanSummaries_ = PickSummaryScan(512);
    HistogramFilter filterHistograms_ = PickHistogramFilter(512);
    // Candidates scanned at a time; those passing their summaries wait in passed_.
    static constexpr std::uint32_t ScanChunk = 256;
    std::uint32_t passed_[ScanChunk + 16];  // the scans store up to sixteen at a time
    std::uint32_t passedSpare_[ScanChunk + 16];  // the next head's, while passed_ waits for its check
    std::uint32_t kept_[ScanChunk + 8];  // the passers the 64 bins keep (the filter may write 8 past)
    std::vector<BlockHead> block_;                       // the heads of the block being computed
    struct Active {
        std::size_t k;  // in block_
        std::uint32_t begin;
        std::size_t need;
    };
    std::vector<Active> active_;                         // the heads scanning the current length
    // The block's heads by their shortest partner length and by their longest; the heads whose
    // partners have the current length.
    std::vector<std::uint32_t> joining_;
    std::vector<std::uint32_t> leaving_;
    std::vector<std::uint32_t> matching_;
    std::vector<std::uint32_t> lengthCursor_;            // FirstAfter's cursor per length
    std::vector<std::vector<std::uint32_t>> survivors_;  // per head of the block, past the count bounds
    std::vector<std::uint32_t> oneByOne_;                // CollectSimilar's survivors
    bool lanes_ = HasLcsLanes();
    std::vector<std::uint64_t> laneTable_;  // LcsAtLeastEight's masks
    struct Waiting {
        std::uint32_t candidate;
        std::size_t length;
        std::size_t need;
    };
    std::vector<Waiting> waiting_;  // the grouping's candidates waiting for the lanes
    // DecideWaiting's arguments for the lanes, kept to be allocated once.
    std::vector<const std::uint16_t*> laneTexts_;
    std::vector<std::size_t> laneLengths_;
    std::vector<std::size_t> laneNeeds_;
    std::vector<const std::uint8_t*> laneCounts_;
    std::unique_ptr<bool[]> laneReached_ = std::make_unique<bool[]>(LcsLanes);
    std::size_t laneReachedSize_ = LcsLanes;
    std::size_t slotCount_ = 0;             // the head's distinct characters
    std::vector<std::uint32_t> slotOf_;
    std::vector<std::uint64_t> masks_;
    // The head's masks by character id (AlphabetSize rows of idRowWords_ words), when streamed_.
    std::vector<std::uint64_t> idMasks_;
    std::size_t idRowWords_ = 0;
    std::vector<std::uint8_t> suffixCounts_;  // SetSuffixCounts, without the vector lanes
    bool streamed_ = false;
    std::size_t words_ = 1;
    std::size_t rowWords_ = 1 + LcsBandMaxWords;  // words_ and the zeros after them
    // Mask words one head may use (32 MB); beyond them the head has no masks.
    static constexpr std::size_t MaxMaskWords = std::size_t{1} << 22;
    bool maskless_ = false;
    std::u16string patternText_;  // the maskless head, as character ids
    std::u16string textCopy_;
    ComparisonStats stats_;
};

// Heads are computed ahead by any thread, at most a window of heads past the replay, and replayed in
// order by the calling thread.
class HeadPipeline {
public:
    // Room for several blocks per thread, so that no thread waits for the replay of another's.
    static constexpr std::uint32_t WindowBlocks = 8;
    static constexpr std::uint32_t Window = WindowBlocks * Comparer::MaxBlock;

    // firstOf: every sentence's first identical occurrence (FirstOccurrences); the later copies are
    // not in the corpus, never head a group and are left to the caller.
    HeadPipeline(const SentenceList& sentences, const Corpus& corpus, const std::vector<std::uint32_t>& firstOf,
                 unsigned threads)
        : sentences_(sentences), corpus_(corpus), firstOf_(firstOf), taken_(corpus.Positions()),
          window_(WindowBlocks * LargestBlock(sentences.size(), threads)), slots_(new Slot[window_]),
          count_(static_cast<std::uint32_t>(sentences.size())), largestBlock_(LargestBlock(sentences.size(), threads)) {}

    // Claims the next head if it lies within the window and computes it; false when there is none.
    bool ComputeNext(Comparer& comparer) {
        std::uint32_t first = next_.load(std::memory_order_relaxed);
        std::uint32_t take = 0;
        do {
            const std::uint32_t blockSize = blockSize_.load(std::memory_order_relaxed);
            const std::uint64_t limit = std::min<std::uint64_t>(count_, Ahead(replayed_.load(std::memory_order_acquire)));
            if (first >= limit) return false;
            take = static_cast<std::uint32_t>(std::min<std::uint64_t>(blockSize, limit - first));
        } while (!next_.compare_exchange_weak(first, first + take, std::memory_order_relaxed));
        // Cleared, though only the first `computing` entries are read: GCC cannot tell.
        std::uint32_t positions[Comparer::MaxBlock] = {};
        std::vector<std::uint32_t>* members[Comparer::MaxBlock] = {};
        std::size_t computing = 0;
        for (std::uint32_t head = first; head < first + take; ++head) {
            Slot& slot = slots_[head % window_];
            const std::uint32_t position = corpus_.PositionOf(head);
            slot.computed = position != NoPosition && !taken_.IsTaken(position);
            slot.members.clear();
            if (slot.computed) {
                positions[computing] = position;
                members[computing++] = &slot.members;
            }
        }
        comparer.CollectSimilarBlock(positions, computing, taken_, members);
        for (std::uint32_t head = first; head < first + take; ++head) {
            Slot& slot = slots_[head % window_];
            slot.readyFor.store(head + 1, std::memory_order_release);
            slot.readyFor.notify_all();
        }
        return true;
    }

    // A worker's loop: compute while there are heads, sleep while the window is full.
    void Work(Comparer& comparer) {
        while (!stopped_.load(std::memory_order_acquire)) {
            if (ComputeNext(comparer)) continue;
            const std::uint32_t replayed = replayed_.load(std::memory_order_acquire);
            const std::uint32_t head = next_.load(std::memory_order_relaxed);
            if (head >= count_) return;
            if (head >= Ahead(replayed) && !stopped_.load(std::memory_order_acquire)) {
                replayed_.wait(replayed, std::memory_order_acquire);
            }
        }
    }

    // The calling thread's loop: replay each head in order, helping with the computing while the
    // next head is not ready.
    std::vector<SentenceGroup> Replay(Comparer& comparer, const HeadCallback& onHead) {
        // At most one group per sentence that can head one: reserved at once, since doubling a
        // vector of a million groups holds both sizes for a moment.
        std::size_t possibleHeads = 0;
        for (std::uint32_t head = 0; head < count_; ++head) possibleHeads += CanHead(head) ? 1 : 0;
        std::vector<SentenceGroup> groups;
        groups.reserve(possibleHeads);
        for (std::uint32_t head = 0; head < count_;) {
            Slot& slot = slots_[head % window_];
            const std::uint32_t ready = slot.readyFor.load(std::memory_order_acquire);
            if (ready != head + 1) {
                if (!ComputeNext(comparer)) slot.readyFor.wait(ready, std::memory_order_acquire);
                continue;
            }
            if (onHead) onHead(head);
            Apply(head, slot, groups);
            slot.members.clear();
            ++head;
            if (head % 256 == 0) AdaptBlockSize();
            replayed_.store(head, std::memory_order_release);
            replayed_.notify_all();
        }
        return groups;
    }

    std::size_t WastedHeads() const { return wastedHeads_; }

    void Stop() {
        stopped_.store(true, std::memory_order_release);
        // Wakes workers waiting for the window to move.
        replayed_.store(count_ + Window, std::memory_order_release);
        replayed_.notify_all();
    }

private:
    struct alignas(64) Slot {
        std::atomic<std::uint32_t> readyFor{0};  // head + 1 once members hold that head's result
        std::vector<std::uint32_t> members;
        bool computed = false;
    };

    // The first head not to be claimed yet: ahead of the replay by at most eight blocks of the
    // current size.
    std::uint64_t Ahead(std::uint32_t replayed) const {
        return std::uint64_t{replayed} +
               std::min<std::uint64_t>(window_, std::uint64_t{WindowBlocks} * blockSize_.load(std::memory_order_relaxed));
    }

    bool CanHead(std::uint32_t head) const { return !sentences_[head].empty() && firstOf_[head] == head; }

    // Large blocks read the summaries least often; a small list still gets a dozen blocks or more
    // per thread, so that the threads end together.
    static std::uint32_t LargestBlock(std::size_t count, unsigned threads) {
        return static_cast<std::uint32_t>(
            std::clamp<std::size_t>(count / (16 * std::size_t{std::max(threads, 1u)}), SmallestBlock, Comparer::MaxBlock));
    }

    // But a head taken by an earlier head of its own block was computed in vain, and where most
    // sentences join groups (lists of many near copies) most heads of a large block are; on real
    // text a few in a hundred are. Once at least 128 heads were computed since the last change,
    // the replay halves the blocks when more than one in 4 of them was in vain, and doubles them
    // when fewer than one in 8 was: a large block's shared reading of the summaries is worth some
    // heads computed in vain (real text ran a few percent faster than with half these shares).
    void AdaptBlockSize() {
        const std::size_t computed = computedHeads_ - computedAtLook_;
        const std::size_t wasted = wastedHeads_ - wastedAtLook_;
        if (computed < 128) return;
        computedAtLook_ = computedHeads_;
        wastedAtLook_ = wastedHeads_;
        const std::uint32_t size = blockSize_.load(std::memory_order_relaxed);
        if (4 * wasted > computed) {
            blockSize_.store(std::max(SmallestBlock, size / 2), std::memory_order_relaxed);
        } else if (8 * wasted < computed) {
            blockSize_.store(std::min(largestBlock_, 2 * size), std::memory_order_relaxed);
        }
    }

    void Apply(std::uint32_t head, const Slot& slot, std::vector<SentenceGroup>& groups) {
        if (!CanHead(head)) return;
        const std::uint32_t position = corpus_.PositionOf(head);
        computedHeads_ += slot.computed ? 1 : 0;
        if (position != NoPosition && taken_.IsTaken(position)) {
            wastedHeads_ += slot.computed ? 1 : 0;  // taken while it was being computed ahead
            return;
        }
        SentenceGroup group{head, {}};
        for (std::uint32_t member : slot.members) {
            const std::uint32_t memberPosition = corpus_.PositionOf(member);
            if (taken_.IsTaken(memberPosition)) continue;  // taken by a head between computing and now
            taken_.Take(memberPosition);
            group.members.push_back(member);
        }
        groups.push_back(std::move(group));
    }

    const SentenceList& sentences_;
    const Corpus& corpus_;
    const std::vector<std::uint32_t>& firstOf_;
    TakenFlags taken_;
    // Slots for as many heads as the largest blocks let the threads run ahead (the slots of a
    // small list's window are all that is ever touched).
    const std::uint32_t window_;
    std::unique_ptr<Slot[]> slots_;
    const std::uint32_t count_;
    static constexpr std::uint32_t SmallestBlock = 32;
    const std::uint32_t largestBlock_;
    // Each on a cache line of its own: every thread claims heads, only the replay moves replayed_.
    alignas(64) std::atomic<std::uint32_t> next_{0};
    alignas(64) std::atomic<std::uint32_t> replayed_{0};
    std::atomic<bool> stopped_{false};
    // Heads claimed at a time: set by the replay, read by every thread.
    alignas(64) std::atomic<std::uint32_t> blockSize_{SmallestBlock};
    // The replaying thread's counts, for the statistics and for choosing the block size.
    alignas(64) std::size_t wastedHeads_ = 0;
    std::size_t computedHeads_ = 0;
    std::size_t computedAtLook_ = 0;
    std::size_t wastedAtLook_ = 0;
};

// Worker threads of one call; stopped and joined however the call ends (onHead may throw).
class Workers {
public:
    explicit Workers(HeadPipeline& pipeline) : pipeline_(pipeline) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { Finish(); }

    void Finish() {
        pipeline_.Stop();
        for (auto& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }

    void AddStats(ComparisonStats& total) const {
        for (const auto& comparer : comparers_) AddTo(total, comparer->Stats());
    }

    static void AddTo(ComparisonStats& total, const ComparisonStats& part) {
        total.lengthMatched += part.lengthMatched;
        total.taken += part.taken;
        total.countRejected += part.countRejected;
        total.lcsRuns += part.lcsRuns;
        total.similar += part.similar;
        total.headsComputed += part.headsComputed;
    }

    void Start(unsigned count, const Corpus& corpus, const LengthRule& rule, bool countBounds, unsigned vectorBits) {
        for (unsigned i = 0; i < count; ++i) {
            comparers_.push_back(std::make_unique<Comparer>(corpus, rule, countBounds));
            comparers_.back()->LimitVectors(vectorBits);
            try {
                threads_.emplace_back([this, comparer = comparers_.back().get()] { pipeline_.Work(*comparer); });
            } catch (const std::system_error&) {
                break;  // fewer threads only cost time
            }
        }
    }

private:
    HeadPipeline& pipeline_;
    std::vector<std::unique_ptr<Comparer>> comparers_;
    std::vector<std::thread> threads_;
};

unsigned ThreadCount(const ComparisonOptions& options, std::size_t sentenceCount) {
    if (options.threads != 0) return std::min(options.threads, 64u);
    // Below this the whole comparison takes milliseconds; a thread is not worth starting.
    constexpr std::size_t SmallList = 1000;
    if (sentenceCount < SmallList) return 1;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Puts every later copy of a sentence into the group that holds its first occurrence, where the
// greedy grouping would have put it: a copy is similar to exactly the heads its first occurrence is
// similar to, and to the first occurrence itself, so the first head to take either takes both.
void AddCopies(const std::vector<std::uint32_t>& firstOf, std::vector<SentenceGroup>& groups) {
    constexpr std::uint32_t NoGroup = UINT32_MAX;
    std::vector<std::uint32_t> groupOf(firstOf.size(), NoGroup);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groupOf[groups[g].head] = static_cast<std::uint32_t>(g);
        for (std::uint32_t member : groups[g].members) groupOf[member] = static_cast<std::uint32_t>(g);
    }
    std::vector<std::size_t> grown;
    for (std::size_t index = 0; index < firstOf.size(); ++index) {
        if (firstOf[index] == index) continue;
        const std::uint32_t g = groupOf[firstOf[index]];
        auto& members = groups[g].members;
        // Copies come in index order; a group's old members may lie after them.
        if (!members.empty() && members.back() > index && (grown.empty() || grown.back() != g)) grown.push_back(g);
        members.push_back(static_cast<std::uint32_t>(index));
    }
    for (std::size_t g : grown) std::sort(groups[g].members.begin(), groups[g].members.end());
}

}  // namespace

std::vector<SentenceGroup> FindSimilarGroupsFast(const SentenceList& sentences, const HeadCallback& onHead,
                                                 const ComparisonOptions& options) {
    const LengthRule rule(options.rule, sentences);
    // Identical copies are decided with their first occurrence and compared with nothing.
    const std::vector<std::uint32_t> firstOf = FirstOccurrences(sentences, options.rule.maxTotal);
    const std::vector<std::uint8_t> copies = LaterCopies(firstOf);
    const bool anyCopy = std::find(copies.begin(), copies.end(), 1) != copies.end();
    std::vector<SentenceGroup> groups;
    {
        // The comparison's own copy of the text and its counts are gone before the copies are
        // added, so that their memory and the groups' growth do not add up.
        const unsigned threads = ThreadCount(options, sentences.size());
        const Corpus corpus(sentences, rule, false, &copies, threads);
        HeadPipeline pipeline(sentences, corpus, firstOf, threads);
        Comparer comparer(corpus, rule, options.countBounds);
        comparer.LimitVectors(options.vectorBits);
        Workers workers(pipeline);
        if (threads > 1) workers.Start(threads - 1, corpus, rule, options.countBounds, options.vectorBits);
        groups = pipeline.Replay(comparer, onHead);
        workers.Finish();
        if (options.stats != nullptr) {
            ComparisonStats total;
            Workers::AddTo(total, comparer.Stats());
            workers.AddStats(total);
            total.headsWasted = pipeline.WastedHeads();
            *options.stats = total;
        }
    }
    if (anyCopy) AddCopies(firstOf, groups);
    return groups;
}

std::vector<SimilarityBand> FindBestEarlierBands(const SentenceList& sentences, const ComparisonOptions& options,
                                                 const std::vector<SentenceGroup>* groups) {
    std::vector<SimilarityBand> bands(sentences.size(), SimilarityBand::Below50);
    if (groups != nullptr) {
        // A member is similar to its earlier head at the threshold: its band is at least the one
        // holding the threshold, and its search only looks for better.
        SimilarityBand floor = SimilarityBand::Below50;
        for (std::size_t band = SimilarityBandCount - 1; band-- > 0;) {
            const ThresholdFraction& at = SimilarityBandFloors[band];
            if (std::uint64_t{options.rule.threshold.numerator} * at.denominator >=
                std::uint64_t{at.numerator} * options.rule.threshold.denominator) {
                floor = static_cast<SimilarityBand>(band);
            }
        }
        for (const auto& group : *groups) {
            for (std::uint32_t member : group.members) bands[member] = floor;
        }
    }
    // Nothing below the lowest band's floor matters: the lengths that can reach it bound the scan.
    const LengthRule rule(PairRule{SimilarityBandFloors[SimilarityBandCount - 2], options.rule.maxTotal}, sentences);
    // A sentence with an identical earlier one is exact without a search; for all others the
    // search can stop one band below, which spares the scan for an exact partner that is not there.
    // Nor are such copies partners of anyone: a copy's first occurrence is earlier still and just as
    // similar to every sentence, so the copies are left out of the corpus.
    const std::vector<std::uint8_t> exact = LaterCopies(FirstOccurrences(sentences, options.rule.maxTotal));
    const unsigned threads = ThreadCount(options, sentences.size());
    const Corpus corpus(sentences, rule, options.countBounds, &exact, threads);
    // Sentences go in list order in chunks, so that the end of the earlier sentences of every length
    // only moves forward within a chunk: found once per chunk by binary search, then counted up.
    // Later chunks cost more (more earlier partners) and are handed out first.
    const std::size_t count = sentences.size();
    const std::size_t chunkSize = std::max<std::size_t>(256, count / (16 * std::max(threads, 1u)) + 1);
    const std::size_t chunks = (count + chunkSize - 1) / chunkSize;
    std::atomic<std::size_t> taken{0};
    const std::uint32_t* indexes = corpus.IndexData();
    const std::size_t lengths = corpus.LongestComparable() + 1;
    auto work = [&](Comparer& comparer) {
        std::vector<std::uint32_t> earlierEnd(lengths + 1, 0);
        for (;;) {
            const std::size_t claimed = taken.fetch_add(1, std::memory_order_relaxed);
            if (claimed >= chunks) return;
            const std::size_t first = (chunks - 1 - claimed) * chunkSize;
            const std::size_t last = std::min(first + chunkSize, count);
            for (std::size_t length = 1; length < lengths; ++length) {
                earlierEnd[length] = static_cast<std::uint32_t>(
                    std::lower_bound(indexes + corpus.LengthStart(length), indexes + corpus.LengthStart(length + 1),
                                     static_cast<std::uint32_t>(first)) - indexes);
            }
            for (std::size_t index = first; index < last; ++index) {
                const std::uint32_t position = corpus.PositionOf(index);
                if (exact[index] != 0) {
                    bands[index] = SimilarityBand::Exact;
                    continue;
                }
                if (position == NoPosition) continue;
                bands[index] = comparer.BestEarlierBand(position, bands[index], earlierEnd.data());
                ++earlierEnd[corpus.LengthAt(position)];
            }
        }
    };
    std::vector<std::unique_ptr<Comparer>> comparers;
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        comparers.push_back(std::make_unique<Comparer>(corpus, rule, options.countBounds));
        comparers.back()->LimitVectors(options.vectorBits);
    }
    try {
        for (unsigned i = 1; i < threads; ++i) workers.emplace_back(work, std::ref(*comparers[i]));
    } catch (const std::system_error&) {
        // fewer threads only cost time
    }
    work(*comparers[0]);
    for (auto& worker : workers) worker.join();
    if (options.stats != nullptr) {
        ComparisonStats total;
        for (const auto& comparer : comparers) Workers::AddTo(total, comparer->Stats());
        *options.stats = total;
    }
    return bands;
}

}  // namespace kelvora
