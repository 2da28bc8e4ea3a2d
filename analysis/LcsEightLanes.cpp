#include "analysis/LcsEightLanes.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

#include "analysis/LcsBitParallel.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define KELVORA_LCS_LANES 1
#endif

namespace kelvora {

#if KELVORA_LCS_LANES

namespace {

// The table as 64-byte rows: row w * slotRows + slot holds, lane by lane, the w-th mask word of
// that character in the lane's text.
std::uint64_t* AlignedTable(std::vector<std::uint64_t>& scratch, std::size_t rows) {
    const std::size_t needed = rows * LcsLanes + LcsLanes;
    if (scratch.size() < needed) scratch.resize(needed, 0);
    auto address = reinterpret_cast<std::uintptr_t>(scratch.data());
    address = (address + 63) & ~std::uintptr_t{63};
    return reinterpret_cast<std::uint64_t*>(address);
}

#define KELVORA_LANES_TARGET __attribute__((target("avx512f,avx512vpopcntdq")))

// The set bits of every lane among its low rows[lane] bits (rows <= 64 * words).
KELVORA_LANES_TARGET inline __m512i OnesBelow(const __m512i* v, std::size_t words, __m512i rows) {
    const __m512i full = _mm512_set1_epi64(64);
    const __m512i allOnes = _mm512_set1_epi64(-1);
    __m512i ones = _mm512_setzero_si512();
    for (std::size_t w = 0; w < words; ++w) {
        // The rows of this word: rows - 64w, clamped to 0..64; the word's low that many bits.
        const __m512i inWord = _mm512_maskz_min_epi64(0xFF, _mm512_maskz_max_epi64(0xFF, rows, _mm512_setzero_si512()), full);
        const __m512i keep = _mm512_maskz_srlv_epi64(0xFF, allOnes, _mm512_sub_epi64(full, inWord));
        ones = _mm512_add_epi64(ones, _mm512_popcnt_epi64(_mm512_and_si512(v[w], keep)));
        rows = _mm512_sub_epi64(rows, full);
    }
    return ones;
}

// One step of the bit-parallel recurrence in every lane, v = (v + (v & m)) | (v - (v & m)) over
// the words (Words, or `words` when Words is 0), the carry running from each word to the next;
// word w of the lanes' masks is at masks[w * stride].
template <std::size_t Words>
KELVORA_LANES_TARGET inline void LaneStep(__m512i* v, std::size_t words, const __m512i* masks, std::size_t stride) {
    const __m512i one = _mm512_set1_epi64(1);
    __mmask8 carry = 0;
#pragma GCC unroll 8
    for (std::size_t w = 0; w < (Words == 0 ? words : Words); ++w) {
        const __m512i x = v[w];
        const __m512i u = _mm512_and_si512(x, _mm512_load_si512(masks + w * stride));
        __m512i sum = _mm512_add_epi64(x, u);
        const __mmask8 carryOut = _mm512_cmplt_epu64_mask(sum, x);
        if (w > 0) {
            const __m512i withCarry = _mm512_mask_add_epi64(sum, carry, sum, one);
            carry = carryOut | _mm512_cmplt_epu64_mask(withCarry, sum);
            sum = withCarry;
        } else {
            carry = carryOut;
        }
        v[w] = _mm512_or_si512(sum, _mm512_sub_epi64(x, u));
    }
}

// The recurrence and the exit bounds of LcsAtLeastWords, lane by lane, with the lanes' texts as the
// patterns. Words is the word count of the longest text, or 0 when it is only known at run time.
// Rows past a shorter text's end may take carries; they are never counted.
template <std::size_t Words>
KELVORA_LANES_TARGET void Decide(std::size_t runtimeWords, std::size_t slotRows, const std::uint16_t* sentence,
                                 std::size_t sentenceLength, const std::uint32_t* slotOf, const std::uint64_t* table,
                                 const std::size_t* lengths, const std::size_t* needs, std::size_t count, bool* results) {
    const std::size_t words = Words == 0 ? runtimeWords : Words;
    __m512i v[Words == 0 ? LcsMaxPatternWords : Words];
    for (std::size_t w = 0; w < words; ++w) v[w] = _mm512_set1_epi64(-1);
    const __m512i* rows = reinterpret_cast<const __m512i*>(table);
    alignas(64) std::int64_t laneLength[LcsLanes] = {};
    alignas(64) std::int64_t laneNeed[LcsLanes] = {};
    for (std::size_t j = 0; j < count; ++j) {
        laneLength[j] = static_cast<std::int64_t>(lengths[j]);
        laneNeed[j] = static_cast<std::int64_t>(needs[j]);
    }
    const __m512i patternLength = _mm512_load_si512(laneLength);
    const __m512i need = _mm512_load_si512(laneNeed);
    // LCS so far >= need: at most length - need ones among the pattern's rows.
    const __m512i mostOnes = _mm512_sub_epi64(patternLength, need);
    __mmask8 open = static_cast<__mmask8>((1u << count) - 1);
    __mmask8 reached = 0;
    std::size_t k = 0;
    while (k < sentenceLength) {
        const std::size_t stop = std::min(k + LcsExitCheckInterval, sentenceLength);
        for (; k < stop; ++k) LaneStep<Words>(v, words, rows + slotOf[sentence[k]], slotRows);
        const __mmask8 yes = _mm512_mask_cmple_epi64_mask(open, OnesBelow(v, words, patternLength), mostOnes);
        reached |= yes;
        open &= static_cast<__mmask8>(~yes);
        if (open == 0 || k == sentenceLength) break;
        // The bound of LcsExitCheck: LCS(pattern[0..split), streamed so far) + min(rest of each) < need,
        // with split = max(0, length - streamed characters left). In ones: more than
        // split + rest - need ones below split (always, when that is negative).
        const __m512i streamLeft = _mm512_set1_epi64(static_cast<long long>(sentenceLength - k));
        const __m512i split = _mm512_maskz_max_epi64(0xFF, _mm512_sub_epi64(patternLength, streamLeft), _mm512_setzero_si512());
        const __m512i rest = _mm512_maskz_min_epi64(0xFF, _mm512_sub_epi64(patternLength, split), streamLeft);
        const __m512i allowed = _mm512_sub_epi64(_mm512_add_epi64(split, rest), need);
        const __mmask8 no = _mm512_cmpgt_epi64_mask(OnesBelow(v, words, split), allowed);
        open &= static_cast<__mmask8>(~no);
        if (open == 0) break;
    }
    for (std::size_t j = 0; j < count; ++j) results[j] = ((reached >> j) & 1) != 0;
}

// Asks for the cache line holding this address. Written out because GCC 12 drops
// __builtin_prefetch from these functions as dead code.
inline void FetchLine(const char* address) { asm volatile("prefetcht0 %0" : : "m"(*address)); }

// The first four units of texts[first] to texts[first + 7], as far as there are texts.
KELVORA_LANES_TARGET inline __m512i FirstUnits(const std::uint16_t* const* texts, std::size_t first, std::size_t count) {
    const std::size_t waiting = std::min<std::size_t>(count - first, LcsLanes);
    const __mmask8 present = static_cast<__mmask8>((1u << waiting) - 1);
    const __m512i starts = _mm512_maskz_loadu_epi64(present, texts + first);
    return _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), present, starts, nullptr, 1);
}

// Two lanes' mask words (the 8 bytes at each offset into the table) in one 16-byte vector.
KELVORA_LANES_TARGET inline __m128i LoadWordPair(const char* table, std::uint64_t first, std::uint64_t second) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + first)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + second)));
}

// Four 16-byte vectors side by side in one 64-byte vector.
KELVORA_LANES_TARGET inline __m512i JoinFour(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(c), d, 1);
    return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(low), high, 1);
}

KELVORA_LANES_TARGET inline __m128i LoadTwoWords(const char* table, std::uint64_t offset) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + offset));
}

// The masks of a step for every lane: Words words at byte offset row[j] into the table for lane j,
// zero for the lanes not in `live`. Windows of up to four words are read by one plain load per
// lane (a lane's words lie side by side) and put together into vectors: a gather of eight words
// costs several times as much on some processors (on AMD's, about twice eight loads and the
// inserts). Wider windows (whole patterns of five to eight words) are gathered word by word.
// Every lane's offset lies within the table, also for lanes that are not live.
template <std::size_t Words>
KELVORA_LANES_TARGET inline void FetchMasks(const std::uint64_t* masks, __m512i row, __mmask8 live, __m512i* fetched) {
    const char* const table = reinterpret_cast<const char*>(masks);
    alignas(64) std::uint64_t at[LcsLanes];
    if constexpr (Words <= 4) _mm512_store_si512(at, row);
    if constexpr (Words <= 2) {
        if constexpr (Words == 1) {
            fetched[0] = _mm512_maskz_mov_epi64(live, JoinFour(LoadWordPair(table, at[0], at[1]), LoadWordPair(table, at[2], at[3]),
                                                               LoadWordPair(table, at[4], at[5]), LoadWordPair(table, at[6], at[7])));
        } else {
            // The even lanes' word pairs in one vector, the odd lanes' in another: their low and
            // high words unpacked give word 0 and word 1 of the lanes in order.
            const __m512i even = JoinFour(LoadTwoWords(table, at[0]), LoadTwoWords(table, at[2]), LoadTwoWords(table, at[4]),
                                          LoadTwoWords(table, at[6]));
            const __m512i odd = JoinFour(LoadTwoWords(table, at[1]), LoadTwoWords(table, at[3]), LoadTwoWords(table, at[5]),
                                         LoadTwoWords(table, at[7]));
            fetched[0] = _mm512_maskz_unpacklo_epi64(live, even, odd);
            fetched[1] = _mm512_maskz_unpackhi_epi64(live, even, odd);
        }
    } else if constexpr (Words <= 4) {
        // Each lane's four words (a window of three reads one word more and drops it; the zeros
        // after every row keep the read within the table) in the halves of four vectors, lanes k
        // and k + 4 in vector k, then transposed: unpacking pairs the words of lanes k and k + 1
        // within each 16-byte block, and one permute per word puts the blocks in lane order.
        __m512i pairs[4];
        for (std::size_t k = 0; k < 4; ++k) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + at[k]));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + at[k + 4]));
            pairs[k] = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(low), high, 1);
        }
        // Blocks 0 and 2: words 0 (low) or 1 (high) of lanes k, k + 1 and k + 4, k + 5; blocks 1
        // and 3 the same of words 2 and 3.
        const __m512i lowFirst = _mm512_maskz_unpacklo_epi64(0xFF, pairs[0], pairs[1]);
        const __m512i lowSecond = _mm512_maskz_unpacklo_epi64(0xFF, pairs[2], pairs[3]);
        const __m512i highFirst = _mm512_maskz_unpackhi_epi64(0xFF, pairs[0], pairs[1]);
        const __m512i highSecond = _mm512_maskz_unpackhi_epi64(0xFF, pairs[2], pairs[3]);
        const __m512i evenBlocks = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
        const __m512i oddBlocks = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
        fetched[0] = _mm512_maskz_permutex2var_epi64(live, lowFirst, evenBlocks, lowSecond);
        fetched[1] = _mm512_maskz_permutex2var_epi64(live, highFirst, evenBlocks, highSecond);
        fetched[2] = _mm512_maskz_permutex2var_epi64(live, lowFirst, oddBlocks, lowSecond);
        if constexpr (Words == 4) fetched[3] = _mm512_maskz_permutex2var_epi64(live, highFirst, oddBlocks, highSecond);
    } else {
        const __m512i zero = _mm512_setzero_si512();
#pragma GCC unroll 8
        for (std::size_t w = 0; w < Words; ++w) {
            fetched[w] = _mm512_mask_i64gather_epi64(
                zero, live, w == 0 ? row : _mm512_add_epi64(row, _mm512_set1_epi64(static_cast<long long>(8 * w))), table, 1);
        }
    }
}

// LcsAtLeastStreamed for a window of Words words: the recurrence of Decide with the pattern shared
// by the lanes and a text streamed in each. A lane past its text's end fetches all-zero masks,
// which leave its state as it is, until the next check decides it; a decided lane takes the next
// text at once.
//
// Unbanded (banded false), the window is the whole pattern. Banded, a lane keeps only the rows an
// alignment reaching its need can pass through: at text column t those are the rows from
// t - (n - need) to t + (m - need), as such an alignment skips at most n - need units of the text
// and m - need of the pattern. The window starts at row `low` (a multiple of 8) and moves up by 8
// rows at a check once the band has left them behind; the rows it leaves keep their last value (the
// count of their LCS increments goes to `base`), the rows it takes in start as copies of the row
// below. Every value computed so stays between the LCS restricted to the band and the true LCS, so
// the decision against the need is exact (LcsBandWords says how wide the window must be). The masks
// for rows from `low` on are read at a byte offset into the pattern's rows, so the table's rows
// carry LcsBandMaxWords words of zeros after the pattern.
template <std::size_t Words>
KELVORA_LANES_TARGET void DecideStreamed(const std::uint64_t* masks, std::size_t rowWords, std::size_t patternLength,
                                         bool banded, const std::uint16_t* const* texts, const std::size_t* lengths,
                                         const std::size_t* needs, std::size_t count, bool* results) {
    alignas(64) std::int64_t laneAddress[LcsLanes];
    alignas(64) std::int64_t laneLeft[LcsLanes];  // units of the lane's text not yet streamed
    alignas(64) std::int64_t laneLength[LcsLanes];
    alignas(64) std::int64_t laneNeed[LcsLanes];
    alignas(64) std::int64_t laneSlack[LcsLanes];  // text units the lane's alignment may skip
    // Unbanded, the window never moves.
    constexpr std::int64_t NeverMoves = INT64_MAX / 4;
    std::size_t laneText[LcsLanes] = {};
    std::size_t next = 0;
    __mmask8 open = 0;
    // The texts are scattered and rarely cached: each is fetched a few texts before a lane takes
    // it, its first lines only, as most texts are decided before their end.
    constexpr std::size_t FetchAhead = 8;
    auto fetch = [&](std::size_t text) {
        const char* bytes = reinterpret_cast<const char*>(texts[text]);
        const std::size_t size = 2 * lengths[text];
        FetchLine(bytes);
        if (size > 64) FetchLine(bytes + 64);
        if (size > 128) FetchLine(bytes + 128);
    };
    for (std::size_t text = 0; text < std::min(count, LcsLanes + FetchAhead); ++text) fetch(text);
    // Lane j takes text `next`; a lane with none left streams nothing and is never open.
    auto take = [&](std::size_t j) {
        if (next + LcsLanes + FetchAhead < count) fetch(next + LcsLanes + FetchAhead);
        const bool any = next < count;
        laneText[j] = next;
        laneAddress[j] = reinterpret_cast<std::int64_t>(texts[any ? next : 0]);
        laneLength[j] = any ? static_cast<std::int64_t>(lengths[next]) : 0;
        laneLeft[j] = laneLength[j];
        laneNeed[j] = any ? static_cast<std::int64_t>(needs[next]) : 1;
        laneSlack[j] = banded && any ? static_cast<std::int64_t>(lengths[next] - needs[next]) : NeverMoves;
        if (any) {
            open |= static_cast<__mmask8>(1u << j);
            ++next;
        } else {
            open &= static_cast<__mmask8>(~(1u << j));
        }
    };
    for (std::size_t j = 0; j < LcsLanes; ++j) take(j);
    const __m512i rows = _mm512_set1_epi64(static_cast<long long>(patternLength));
    const __m512i windowRows = _mm512_set1_epi64(static_cast<long long>(64 * Words));
    const __m512i allOnes = _mm512_set1_epi64(-1);
    const __m512i unitMask = _mm512_set1_epi64(0xFFFF);
    const __m512i rowBytes = _mm512_set1_epi64(static_cast<long long>(8 * rowWords));
    const __m512i eight = _mm512_set1_epi64(8);
    const __m512i zero = _mm512_setzero_si512();
    __m512i address = _mm512_load_si512(laneAddress);
    __m512i left = _mm512_load_si512(laneLeft);
    __m512i length = _mm512_load_si512(laneLength);
    __m512i need = _mm512_load_si512(laneNeed);
    __m512i slack = _mm512_load_si512(laneSlack);
    __m512i low = zero;   // the window's first row
    __m512i base = zero;  // the LCS increments of the rows below it
    __m512i v[Words];
    for (std::size_t w = 0; w < Words; ++w) v[w] = allOnes;
    static_assert(LcsExitCheckInterval == 8, "the texts are read four units at a time; the window moves 8 rows a check");
    // The lanes' next four units (up to three past a text's end: padding), fetched a round of four
    // steps before they are needed, so that the fetch's latency is not waited for.
    __m512i four = _mm512_mask_i64gather_epi64(zero, _mm512_mask_cmpgt_epi64_mask(open, left, zero), address, nullptr, 1);
    // The first four units of the next eight texts to be taken, for the same reason: a lane that
    // takes a text has them at once.
    __m512i upcoming = FirstUnits(texts, next, count);
    while (open != 0) {
        const __m512i lowBytes = _mm512_maskz_srli_epi64(0xFF, low, 3);
        for (std::size_t step = 0; step < LcsExitCheckInterval; step += 4) {
            const __mmask8 streaming = _mm512_mask_cmpgt_epi64_mask(open, left, zero);
            const __m512i current = four;
            address = _mm512_add_epi64(address, eight);
            four = _mm512_mask_i64gather_epi64(zero, _mm512_mask_cmpgt_epi64_mask(open, left, _mm512_set1_epi64(4)), address,
                                               nullptr, 1);
            // The four steps' masks first: they do not depend on the state, so their fetches
            // overlap with each other and with the steps before.
            __m512i fetched[4][Words];
#pragma GCC unroll 4
            for (std::size_t i = 0; i < 4; ++i) {
                const __mmask8 live = _mm512_mask_cmpgt_epi64_mask(streaming, left, _mm512_set1_epi64(static_cast<long long>(i)));
                const __m512i id = _mm512_and_si512(_mm512_maskz_srli_epi64(0xFF, current, static_cast<unsigned>(16 * i)), unitMask);
                const __m512i row = _mm512_add_epi64(_mm512_maskz_mul_epu32(0xFF, id, rowBytes), lowBytes);
                FetchMasks<Words>(masks, row, live, fetched[i]);
            }
#pragma GCC unroll 4
            for (std::size_t i = 0; i < 4; ++i) LaneStep<Words>(v, Words, fetched[i], 1);
            left = _mm512_sub_epi64(left, _mm512_set1_epi64(4));
        }
        // LCS so far >= need, counted up to the window's top or the pattern's end: the rows above
        // the window will start as copies of it, so the LCS at the end is at least that. The LCS
        // so far is at most the units streamed, and most texts are turned down long before they
        // have streamed the need: the count is only taken for lanes that could have reached it.
        const __m512i streamed = _mm512_sub_epi64(length, _mm512_maskz_max_epi64(0xFF, left, zero));
        const __mmask8 mayReach = _mm512_mask_cmpge_epi64_mask(open, streamed, need);
        __mmask8 yes = 0;
        if (mayReach != 0) {
            const __m512i inWindow = _mm512_maskz_min_epi64(0xFF, _mm512_sub_epi64(rows, low), windowRows);
            yes = _mm512_mask_cmple_epi64_mask(mayReach, OnesBelow(v, Words, inWindow),
                                               _mm512_sub_epi64(_mm512_add_epi64(base, inWindow), need));
        }
        // The bound of LcsExitCheck, lane by lane, with each text's own units left (none once it
        // has ended, which decides the lane): LCS(pattern[0..split), streamed) + min(rest of each)
        // < need, the first term counted from the window (split lies within it, at or above low).
        const __m512i streamLeft = _mm512_maskz_max_epi64(0xFF, left, zero);
        const __m512i split = _mm512_maskz_max_epi64(0xFF, _mm512_sub_epi64(rows, streamLeft), zero);
        const __m512i rest = _mm512_maskz_min_epi64(0xFF, _mm512_sub_epi64(rows, split), streamLeft);
        const __m512i splitRows = _mm512_maskz_max_epi64(0xFF, _mm512_sub_epi64(split, low), zero);
        const __m512i allowed = _mm512_sub_epi64(_mm512_add_epi64(_mm512_add_epi64(base, splitRows), rest), need);
        // A lane whose text has ended is decided either way.
        const __mmask8 no =
            _mm512_mask_cmpgt_epi64_mask(open & static_cast<__mmask8>(~yes), OnesBelow(v, Words, splitRows), allowed) |
            _mm512_mask_cmple_epi64_mask(open & static_cast<__mmask8>(~yes), left, zero);
        const __mmask8 decided = yes | no;
        if (decided != 0) {
            // The decided lanes take the next texts in lane order, as their first units wait in
            // order: the lists' next entries are expanded into those lanes straight from memory
            // (lanes beyond the last text close).
            __mmask8 taking = decided;
            const std::size_t waiting = count - next;
            for (unsigned spare = static_cast<unsigned>(__builtin_popcount(decided)); spare > waiting; --spare) {
                taking &= static_cast<__mmask8>(~(0x80u >> __builtin_clz(static_cast<unsigned>(taking) << 24)));
            }
            const __m512i taken = _mm512_maskz_expand_epi64(taking, upcoming);
            for (unsigned bits = decided; bits != 0; bits &= bits - 1) {
                const std::size_t j = static_cast<std::size_t>(__builtin_ctz(bits));
                results[laneText[j]] = ((yes >> j) & 1) != 0;
            }
            for (unsigned bits = taking; bits != 0; bits &= bits - 1) {
                if (next + LcsLanes + FetchAhead < count) fetch(next + LcsLanes + FetchAhead);
                laneText[__builtin_ctz(bits)] = next++;
            }
            const std::size_t first = next - static_cast<std::size_t>(__builtin_popcount(taking));
            address = _mm512_mask_expandloadu_epi64(address, taking, texts + first);
            length = _mm512_mask_expandloadu_epi64(length, taking, lengths + first);
            need = _mm512_mask_expandloadu_epi64(need, taking, needs + first);
            left = _mm512_mask_mov_epi64(left, taking, length);
            if (banded) slack = _mm512_mask_sub_epi64(slack, taking, length, need);
            open = static_cast<__mmask8>((open & ~decided) | taking);
            upcoming = FirstUnits(texts, next, count);
            for (std::size_t w = 0; w < Words; ++w) v[w] = _mm512_mask_mov_epi64(v[w], decided, allOnes);
            low = _mm512_mask_mov_epi64(low, decided, zero);
            base = _mm512_mask_mov_epi64(base, decided, zero);
            four = _mm512_mask_mov_epi64(four, taking, taken);
        }
        if (!banded) continue;
        // The window moves up 8 rows where the band's lowest row (streamed - slack) has passed
        // them; a lane that has just taken a text has streamed nothing and stays (hence streamed
        // counted again, after the decided lanes took their texts).
        const __m512i streamedNow = _mm512_sub_epi64(length, _mm512_maskz_max_epi64(0xFF, left, zero));
        const __mmask8 moving = _mm512_mask_cmpge_epi64_mask(open, _mm512_sub_epi64(streamedNow, slack), _mm512_add_epi64(low, eight));
        if (moving == 0) continue;
        const __m512i leaving = _mm512_popcnt_epi64(_mm512_and_si512(v[0], _mm512_set1_epi64(0xFF)));
        base = _mm512_mask_add_epi64(base, moving, base, _mm512_sub_epi64(eight, leaving));
        for (std::size_t w = 0; w + 1 < Words; ++w) {
            v[w] = _mm512_mask_or_epi64(v[w], moving, _mm512_maskz_srli_epi64(0xFF, v[w], 8),
                                        _mm512_maskz_slli_epi64(0xFF, v[w + 1], 56));
        }
        v[Words - 1] = _mm512_mask_or_epi64(v[Words - 1], moving, _mm512_maskz_srli_epi64(0xFF, v[Words - 1], 8),
                                            _mm512_set1_epi64(static_cast<long long>(0xFFull << 56)));
        low = _mm512_mask_add_epi64(low, moving, low, eight);
    }
}

// The masks of the lanes' texts over the sentence's characters: every position sets its bit in the
// row of its character's slot (characters the sentence lacks land in slot 0, whose rows the steps
// never read). Across the lanes in turn, unrolled: a character repeated within a text sets bits of
// the same word, and those read-modify-writes are kept apart by the other lanes' so that they need
// not wait for each other. Past the shortest text (only in a batch of mixed lengths) each lane
// checks its own end.
template <std::size_t Count>
void BuildMasks(const std::uint32_t* slotOf, const std::uint16_t* const* texts, const std::size_t* lengths,
                std::size_t slotRows, std::uint64_t* table) {
    const std::size_t longest = *std::max_element(lengths, lengths + Count);
    const std::size_t shortest = *std::min_element(lengths, lengths + Count);
    std::fill_n(table, ((longest + 63) / 64) * slotRows * LcsLanes, 0);
    const std::uint16_t* lanes[Count];
    std::copy_n(texts, Count, lanes);
    for (std::size_t first = 0; first < longest; first += 64) {
        std::uint64_t* word = table + (first / 64) * slotRows * LcsLanes;
        const std::size_t end = std::min(first + 64, longest);
        for (std::size_t p = first; p < end; ++p) {
            const std::uint64_t bit = std::uint64_t{1} << (p - first);
            [&]<std::size_t... J>(std::index_sequence<J...>) {
                if (p < shortest) {
                    ((word[static_cast<std::size_t>(slotOf[lanes[J][p]]) * LcsLanes + J] |= bit), ...);
                } else {
                    ((p < lengths[J] ? word[static_cast<std::size_t>(slotOf[lanes[J][p]]) * LcsLanes + J] |= bit : 0), ...);
                }
            }(std::make_index_sequence<Count>{});
        }
    }
}

}  // namespace

bool HasLcsLanes() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq");
    }();
    return has;
}

void LcsAtLeastEight(const std::uint16_t* sentence, std::size_t sentenceLength, std::size_t slotCount,
                     const std::uint32_t* slotOf, const std::uint16_t* const* texts, const std::size_t* lengths,
                     const std::size_t* needs, std::size_t count, std::vector<std::uint64_t>& scratch, bool* results) {
    assert(count >= 1 && count <= LcsLanes);
    const std::size_t longest = *std::max_element(lengths, lengths + count);
    for (std::size_t j = 0; j < count; ++j) assert(needs[j] > 0 && needs[j] <= std::min(sentenceLength, lengths[j]));
    const std::size_t words = (longest + 63) / 64;
    const std::size_t rows = LcsLanesRows(slotCount, longest);
    assert(rows <= LcsLanesMaxRows);
    std::uint64_t* table = AlignedTable(scratch, rows);
    switch (count) {
    case 1: BuildMasks<1>(slotOf, texts, lengths, slotCount + 1, table); break;
    case 2: BuildMasks<2>(slotOf, texts, lengths, slotCount + 1, table); break;
    case 3: BuildMasks<3>(slotOf, texts, lengths, slotCount + 1, table); break;
    case 4: BuildMasks<4>(slotOf, texts, lengths, slotCount + 1, table); break;
    case 5: BuildMasks<5>(slotOf, texts, lengths, slotCount + 1, table); break;
    case 6: BuildMasks<6>(slotOf, texts, lengths, slotCount + 1, table); break;
    case 7: BuildMasks<7>(slotOf, texts, lengths, slotCount + 1, table); break;
    default: BuildMasks<8>(slotOf, texts, lengths, slotCount + 1, table); break;
    }
    switch (words) {
    case 1: Decide<1>(1, slotCount + 1, sentence, sentenceLength, slotOf, table, lengths, needs, count, results); break;
    case 2: Decide<2>(2, slotCount + 1, sentence, sentenceLength, slotOf, table, lengths, needs, count, results); break;
    case 3: Decide<3>(3, slotCount + 1, sentence, sentenceLength, slotOf, table, lengths, needs, count, results); break;
    case 4: Decide<4>(4, slotCount + 1, sentence, sentenceLength, slotOf, table, lengths, needs, count, results); break;
    default: Decide<0>(words, slotCount + 1, sentence, sentenceLength, slotOf, table, lengths, needs, count, results); break;
    }
}

namespace {

// One call of DecideStreamed with a window of `words` words.
void DecideStreamedWords(std::size_t words, const std::uint64_t* masks, std::size_t rowWords, std::size_t patternLength,
                         bool banded, const std::uint16_t* const* texts, const std::size_t* lengths, const std::size_t* needs,
                         std::size_t count, bool* results) {
    switch (words) {
    case 1: DecideStreamed<1>(masks, rowWords, patternLength, banded, texts, lengths, needs, count, results); break;
    case 2: DecideStreamed<2>(masks, rowWords, patternLength, banded, texts, lengths, needs, count, results); break;
    case 3: DecideStreamed<3>(masks, rowWords, patternLength, banded, texts, lengths, needs, count, results); break;
    case 4: DecideStreamed<4>(masks, rowWords, patternLength, banded, texts, lengths, needs, count, results); break;
    case 5: DecideStreamed<5>(masks, rowWords, patternLength, banded, texts, lengths, needs, count, results); break;
    case 6: DecideStreamed<6>(masks, rowWords, patternLength, banded, texts, lengths, needs, count, results); break;
    case 7: DecideStreamed<7>(masks, rowWords, patternLength, banded, texts, lengths, needs, count, results); break;
    default: DecideStreamed<8>(masks, rowWords, patternLength, banded, texts, lengths, needs, count, results); break;
    }
}

}  // namespace

void LcsAtLeastStreamed(const std::uint64_t* masks, std::size_t patternLength, const std::uint16_t* const* texts,
                        const std::size_t* lengths, const std::size_t* needs, std::size_t count, bool* results) {
    for (std::size_t j = 0; j < count; ++j) assert(needs[j] > 0 && needs[j] <= std::min(patternLength, lengths[j]));
    const std::size_t patternWords = (patternLength + 63) / 64;
    assert(patternWords <= LcsStreamedMaxWords);
    const std::size_t rowWords = LcsStreamedRowWords(patternLength);
    // Each text goes to the narrowest window that holds its band (0: the whole pattern); the
    // texts of one window width are decided in one call, in their order. Each text's window is
    // worked out once; most calls need one width only.
    thread_local std::vector<std::uint8_t> windows;
    windows.resize(count);
    unsigned used = 0;  // bit w: some text takes window w
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t band = LcsBandWords(patternLength, lengths[j], needs[j]);
        windows[j] = static_cast<std::uint8_t>(band < patternWords && band <= LcsBandMaxWords ? band : 0);
        used |= 1u << windows[j];
    }
    if ((used & (used - 1)) == 0) {
        const std::size_t only = count == 0 ? 0 : windows[0];
        DecideStreamedWords(only == 0 ? patternWords : only, masks, rowWords, patternLength, only != 0, texts, lengths,
                            needs, count, results);
        return;
    }
    thread_local std::vector<const std::uint16_t*> someTexts;
    thread_local std::vector<std::size_t> someLengths;
    thread_local std::vector<std::size_t> someNeeds;
    thread_local std::vector<std::size_t> someIndexes;
    thread_local std::unique_ptr<bool[]> someResults;
    thread_local std::size_t someResultsSize = 0;
    if (someResultsSize < count) {
        someResultsSize = std::max(count, 2 * someResultsSize);
        someResults = std::make_unique<bool[]>(someResultsSize);
    }
    for (std::size_t window = 0; window <= LcsBandMaxWords; ++window) {
        if ((used >> window & 1u) == 0) continue;
        someTexts.clear();
        someLengths.clear();
        someNeeds.clear();
        someIndexes.clear();
        for (std::size_t k = 0; k < count; ++k) {
            if (windows[k] != window) continue;
            someTexts.push_back(texts[k]);
            someLengths.push_back(lengths[k]);
            someNeeds.push_back(needs[k]);
            someIndexes.push_back(k);
        }
        DecideStreamedWords(window == 0 ? patternWords : window, masks, rowWords, patternLength, window != 0,
                            someTexts.data(), someLengths.data(), someNeeds.data(), someIndexes.size(), someResults.get());
        for (std::size_t k = 0; k < someIndexes.size(); ++k) results[someIndexes[k]] = someResults[k];
    }
}

#else

bool HasLcsLanes() { return false; }

// Elsewhere the same answers one text at a time, by the row-by-row recurrence.
void LcsAtLeastEight(const std::uint16_t* sentence, std::size_t sentenceLength, std::size_t slotCount,
                     const std::uint32_t* slotOf, const std::uint16_t* const* texts, const std::size_t* lengths,
                     const std::size_t* needs, std::size_t count, std::vector<std::uint64_t>& scratch, bool* results) {
    (void)slotCount, (void)slotOf, (void)scratch;
    for (std::size_t j = 0; j < count; ++j) {
        std::vector<std::size_t> row(lengths[j] + 1, 0);
        for (std::size_t i = 0; i < sentenceLength; ++i) {
            std::size_t diagonal = 0;
            for (std::size_t p = 0; p < lengths[j]; ++p) {
                const std::size_t above = row[p + 1];
                row[p + 1] = sentence[i] == texts[j][p] ? diagonal + 1 : std::max(above, row[p]);
                diagonal = above;
            }
        }
        results[j] = row[lengths[j]] >= needs[j];
    }
}

void LcsAtLeastStreamed(const std::uint64_t* masks, std::size_t patternLength, const std::uint16_t* const* texts,
                        const std::size_t* lengths, const std::size_t* needs, std::size_t count, bool* results) {
    const std::size_t rowWords = LcsStreamedRowWords(patternLength);
    for (std::size_t j = 0; j < count; ++j) {
        results[j] = LcsAtLeast(patternLength, texts[j], lengths[j], needs[j],
                                [masks, rowWords](std::uint16_t id) { return masks + id * rowWords; });
    }
}

#endif

}  // namespace kelvora
