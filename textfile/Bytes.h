// File bytes live in byte containers, never in text strings.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelvora {

using ByteBlock = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

}  // namespace kelvora
