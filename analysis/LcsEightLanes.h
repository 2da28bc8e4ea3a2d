// Bit-parallel LCS decisions eight at a time, one per 64-bit lane of a 512-bit vector, for
// processors that have such vectors (asked at run time; everything else decides them one or two at
// a time): one sentence against several texts, each with its own length and need, as the grouping
// and the band search meet them (the candidates that passed the count bounds).
//
// Two forms. LcsAtLeastEight turns the roles of the recurrence around: each lane holds one
// candidate as the pattern (its masks built per batch into a table shared by the lanes) and the
// sentence is streamed, so that every step reads the masks of all lanes with one plain vector
// load. LcsAtLeastStreamed keeps the sentence as the pattern (its masks built once by the caller)
// and streams the candidates, fetching each step's masks by gather: nothing is built per
// candidate, which pays where most candidates are rejected after a few units. It takes sentences
// of up to LcsStreamedMaxWords words; LcsAtLeastEight also longer ones, within LcsLanesMaxRows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/LcsBitParallel.h"

namespace kelvora {

// The most texts decided in one call.
inline constexpr std::size_t LcsLanes = 8;

// The largest mask table a batch may build, in rows of one vector (64 bytes): slots times words.
inline constexpr std::size_t LcsLanesMaxRows = 4096;

// Whether this processor runs both forms (512-bit vectors with per-lane bit counts).
bool HasLcsLanes();

// The rows of the mask table for texts of this length against a sentence with slotCount distinct
// characters; a batch is only decided here while that is at most LcsLanesMaxRows.
constexpr std::size_t LcsLanesRows(std::size_t slotCount, std::size_t textLength) {
    return (slotCount + 1) * ((textLength + 63) / 64);
}

// For j < count (1 to 8): results[j] = LCS(sentence, texts[j]) >= needs[j], texts[j] being
// lengths[j] units long. The sentence and the texts are character ids; slotOf[c] numbers the
// sentence's distinct characters 1 to slotCount and is 0 for every other character. Requires
// 0 < needs[j] <= min(sentenceLength, lengths[j]) and LcsLanesRows(slotCount, longest length) <=
// LcsLanesMaxRows. scratch is the caller's, kept between calls so that it is allocated once. Only
// call when HasLcsLanes().
void LcsAtLeastEight(const std::uint16_t* sentence, std::size_t sentenceLength, std::size_t slotCount,
                     const std::uint32_t* slotOf, const std::uint16_t* const* texts, const std::size_t* lengths,
                     const std::size_t* needs, std::size_t count, std::vector<std::uint64_t>& scratch, bool* results);

// The longest pattern LcsAtLeastStreamed takes, in 64-bit words (512 units).
inline constexpr std::size_t LcsStreamedMaxWords = 8;

// Units that must be readable after the end of every text given to LcsAtLeastStreamed: it reads
// each lane's text four units at a time.
inline constexpr std::size_t LcsStreamedPadding = 3;

// Words of a row of LcsAtLeastStreamed's mask table for a pattern of this length.
constexpr std::size_t LcsStreamedRowWords(std::size_t patternLength) { return (patternLength + 63) / 64 + LcsBandMaxWords; }

// The same decisions with the sentence as the pattern, for a pattern of at most
// LcsStreamedMaxWords words and any number of texts: the pattern's masks are built once by the
// caller, and the texts are streamed, a unit of every lane per step, each step fetching the lanes'
// masks from the pattern's table. No table is built per batch, a text whose bound fails early
// costs only the units read by then (most texts the grouping checks fail that way), and a lane
// whose text is decided takes the next text at once instead of waiting for the other lanes. Where
// a text's need is close to the lengths, a lane computes only the band of rows an alignment
// reaching the need can use (LcsBandWords), fewer words than the whole pattern.
// For j < count: results[j] = LCS(pattern, texts[j]) >= needs[j]. masks[id * rowWords + w]
// (rowWords = LcsStreamedRowWords(patternLength)) has bit b set when unit 64w + b of the pattern
// is the character id, and must hold a row, zero where the pattern lacks the character and past
// the pattern's end, for every id the texts contain. Requires 0 < needs[j] <= min(patternLength,
// lengths[j]) and LcsStreamedPadding readable units after each text. Only call when HasLcsLanes().
void LcsAtLeastStreamed(const std::uint64_t* masks, std::size_t patternLength, const std::uint16_t* const* texts,
                        const std::size_t* lengths, const std::size_t* needs, std::size_t count, bool* results);

}  // namespace kelvora
