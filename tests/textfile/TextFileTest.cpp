#include "textfile/TextFile.h"

#include <gtest/gtest.h>

namespace kelvora {
namespace {

TEST(SniffByteOrderMark, Placeholder) { EXPECT_EQ(SniffByteOrderMark({}).length, 0); }

}  // namespace
}  // namespace kelvora
