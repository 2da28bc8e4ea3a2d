#include "base/LargeBuffers.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kelvora {

void PreferHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    if (data == nullptr || bytes < HugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(HugePage - 1);
    if (last <= first) return;
    // Advice only: a refusal (no transparent huge pages, an old kernel) leaves ordinary pages.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void ReuseFreedMemory() {
#if defined(__GLIBC__)
    // glibc raises its mapping threshold to the size of a mapped block when that block is freed
    // (and keeps twice as much free heap), and goes on adjusting it as the run frees larger
    // blocks. A block of the largest size it adjusts to (32 MiB on 64-bit systems), allocated and
    // freed untouched, starts the run where it would otherwise arrive only after its first large
    // buffer had been freed.
    constexpr std::size_t LargestAdjusted = std::size_t{32} << 20;
    // A little less, as the block's own header rounds its mapping up; through a volatile pointer,
    // or the compiler drops the pair as unused.
    void* volatile block = std::malloc(LargestAdjusted - (std::size_t{64} << 10));
    std::free(block);
#endif
}

}  // namespace kelvora
