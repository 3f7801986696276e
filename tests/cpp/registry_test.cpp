/*
 * Checks that format_from_id returns a FormatId only for an exact, case-sensitive id, and nullopt
 * for other case, a leading space or a partial id.
 */
#include <gtest/gtest.h>

#include "registry/registry.hpp"

namespace venra {
namespace {

TEST(Registry, FormatFromIdIsExactAndCaseSensitive) {
  EXPECT_EQ(format_from_id("ba-hdfc"), FormatId::ba_hdfc);
  EXPECT_EQ(format_from_id("rt-sbi-forex-card"), FormatId::rt_sbi_forex_card);
  EXPECT_EQ(format_from_id("BA-HDFC"), std::nullopt);
  EXPECT_EQ(format_from_id(" ba-hdfc"), std::nullopt);
  EXPECT_EQ(format_from_id("hdfc"), std::nullopt);
}

}  // namespace
}  // namespace venra
