// The check patterns as the generator renders them: every print fits the
// page, and a page rendered band by band, as the generator hands it over, is
// the page rendered whole.
#include "tools/test_print_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qvr::testprints {
namespace {

TEST(TestPrintPatterns, EveryPrintFitsThePageAndBandsJoinSeamlessly) {
  const std::vector<TestPrint> prints = testPrints();
  ASSERT_EQ(prints.size(), 18u);
  for (const TestPrint& print : prints) {
    SCOPED_TRACE(print.name);
    ASSERT_GT(print.height, 0);
    ASSERT_LE(print.height, kPageHeight);
    for (const Mark& m : print.marks) {
      EXPECT_TRUE(m.x >= 0 && m.width > 0 && m.x + m.width <= kPageWidth) << m.x << " + " << m.width;
      EXPECT_TRUE(m.y >= 0 && m.height > 0) << m.y << " + " << m.height;
    }

    const std::size_t pixels = static_cast<std::size_t>(print.height) * kPageWidth;
    std::vector<uint8_t> whole(pixels * 4), wholeSpecial(pixels * 2);
    renderBand(print, 0, print.height, whole.data(), wholeSpecial.data());
    std::vector<uint8_t> banded(pixels * 4), bandedSpecial(pixels * 2);
    constexpr int kRows = 97;  // not a divisor of any mark's position
    for (int line = 0; line < print.height; line += kRows) {
      const std::size_t at = static_cast<std::size_t>(line) * kPageWidth;
      renderBand(print, line, std::min(kRows, print.height - line), banded.data() + at * 4,
                 bandedSpecial.data() + at * 2);
    }
    EXPECT_TRUE(banded == whole);
    EXPECT_TRUE(bandedSpecial == wholeSpecial);
  }
}

}  // namespace
}  // namespace qvr::testprints
