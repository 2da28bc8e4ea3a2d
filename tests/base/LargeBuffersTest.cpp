#include "base/LargeBuffers.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace kelvora {
namespace {

// Only glibc's own allocator keeps freed blocks this way; the sanitizers bring their own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr bool GlibcAllocator = true;
#else
constexpr bool GlibcAllocator = false;
#endif

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Once the programs' set-up has run, a buffer of a few megabytes that follows a freed one of its
// size is written without page faults: it reuses the freed memory instead of a fresh mapping (which
// would take one fault per 4 KiB page, 1,024 here).
TEST(LargeBuffersTest, FreedBuffersAreReusedWithoutPageFaults) {
    if (!GlibcAllocator) GTEST_SKIP() << "the allocator is not glibc's own";
    ReuseFreedMemory();
    constexpr std::size_t Size = std::size_t{4} << 20;
    // Volatile, so that the compiler keeps every allocation it could otherwise prove unused.
    char* volatile first = static_cast<char*>(std::malloc(Size));
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, Size);
    std::free(first);
    const long before = MinorFaults();
    char* volatile second = static_cast<char*>(std::malloc(Size));
    ASSERT_NE(second, nullptr);
    std::memset(second, 2, Size);
    const long faults = MinorFaults() - before;
    std::free(second);
    EXPECT_LT(faults, 64) << "the second buffer was mapped afresh";
}

}  // namespace
}  // namespace kelvora
