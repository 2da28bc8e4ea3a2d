// The cancel flag: a byte owned by the caller; long operations read it between steps and stop
// early when it is non-zero. Atomic, since another thread may set it while an operation runs.
#pragma once

#include <atomic>
#include <cstdint>

namespace kelvora {

using CancelFlag = std::atomic<std::uint8_t>;

}  // namespace kelvora
