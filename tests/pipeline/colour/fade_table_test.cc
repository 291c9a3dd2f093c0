/*
 * Pins iTRANS_TABLE: chosen entries keep fixed values, the table never falls, entries below index
 * 218 stay under 254, and every entry from 218 to the end holds 254.
 */
#include "pipeline/colour/fade_table.h"

#include <gtest/gtest.h>

namespace qvr {
namespace {

TEST(FadeTable, KeepsThePinnedFactors) {
  const std::pair<int, int> pinned[] = {{0, 0},    {1, 3},     {2, 6},     {16, 46},   {32, 87},  {64, 151},
                                        {96, 195}, {128, 225}, {160, 243}, {192, 251}, {218, 254}};
  for (auto [index, value] : pinned) EXPECT_EQ(iTRANS_TABLE[index], value) << "entry " << index;
}

TEST(FadeTable, RisesFromZeroToAFlatTopBelowFull) {
  // Starts at 1 so each entry is compared with the one before it.
  for (int i = 1; i < kFadeTableSize; ++i) {
    EXPECT_LE(iTRANS_TABLE[i - 1], iTRANS_TABLE[i]) << "entry " << i;
  }
  for (int i = 0; i < 218; ++i) EXPECT_LT(iTRANS_TABLE[i], 254) << "entry " << i;
  for (int i = 218; i < kFadeTableSize; ++i) EXPECT_EQ(iTRANS_TABLE[i], 254) << "entry " << i;
  // Only the key colour itself loses everything.
  EXPECT_GT(iTRANS_TABLE[1], 0);
}

}  // namespace
}  // namespace qvr
