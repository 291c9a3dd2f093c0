/*
 * Tests the line-ordering buffers: arrays from ZEAlloc_N_LineOrderingData and single blocks from
 * qvr::allocLineBlock, each holding per-line flags and planes of 8- or 16-bit samples. It also
 * tests copying whole lines or ranges of planes, resetting, and storing flags from several
 * threads. Lines owns an allocated array for the length of a test, and fill writes values that
 * differ by seed, plane and column. planeEquals and allZero then compare planes sample by sample.
 * Refused calls are checked both by their negative return codes and by unchanged data.
 */
#include "pipeline/base/line_ordering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Owns an array from ZEAlloc_N_LineOrderingData.
struct Lines {
  // The count is kept because ZEFree_N_LineOrderingData needs it.
  Lines(int n, int size, int inks, int colours, bool is16) : count(n) {
    array = ZEAlloc_N_LineOrderingData(n, size, inks, colours, is16 ? 1 : 0);
  }
  ~Lines() {
    if (array) ZEFree_N_LineOrderingData(array, count);
  }
  _LINE_ORDERING_DATA& operator[](int i) { return array[i]; }
  int count;
  _LINE_ORDERING_DATA* array;
};

// Fills every plane of a line with a pattern derived from `seed`.
void fill(_LINE_ORDERING_DATA& line, int seed) {
  for (uint32_t p = 0; p < line.inkNum; ++p) {
    for (uint32_t x = 0; x < line.size; ++x) {
      // Seed 7, plane 1, column 3 gives 7103, stored as 7103 in a 16-bit plane or 7103 mod 256 =
      // 191 in a byte plane.
      const unsigned v = seed * 1000 + p * 100 + x;
      if (line.b16bit) {
        line.data16[p][x] = static_cast<uint16_t>(v);
      } else {
        line.byteData[p][x] = static_cast<uint8_t>(v);
      }
    }
  }
}

bool planeEquals(const _LINE_ORDERING_DATA& a, uint32_t pa, const _LINE_ORDERING_DATA& b, uint32_t pb) {
  // The byte count comes from a's size and sample width only, so b must have at least that many
  // bytes in plane pb.
  const size_t bytes = a.size * (a.b16bit ? 2 : 1);
  const void* x = a.b16bit ? static_cast<const void*>(a.data16[pa]) : a.byteData[pa];
  const void* y = b.b16bit ? static_cast<const void*>(b.data16[pb]) : b.byteData[pb];
  return std::memcmp(x, y, bytes) == 0;
}

bool allZero(const _LINE_ORDERING_DATA& line) {
  for (uint32_t p = 0; p < line.inkNum; ++p) {
    for (uint32_t x = 0; x < line.size; ++x) {
      if ((line.b16bit ? line.data16[p][x] : line.byteData[p][x]) != 0) return false;
    }
  }
  return true;
}

TEST(LineOrderingAlloc, ShapeFlagsAndZeroedPlanesOfBothKinds) {
  // Both sample widths go through the same checks.
  for (bool is16 : {true, false}) {
    Lines lines(3, 17, 5, 4, is16);
    ASSERT_NE(lines.array, nullptr);
    for (int i = 0; i < 3; ++i) {
      _LINE_ORDERING_DATA& l = lines[i];
      EXPECT_EQ(ZEGetInkNum_LineOrdering(&l), 5u);
      EXPECT_EQ(ZEGetColorNum_LineOrdering(&l), 4u);
      EXPECT_EQ(ZEGetDataSize_LineOrdering(&l), 17u);
      EXPECT_EQ(ZEGetB16bit_LineOrderingData(&l), is16 ? 1 : 0);
      EXPECT_EQ(ZEGetNull_LineOrderingData(&l), 0);
      EXPECT_EQ(ZEGetInvalid_LineOrderingData(&l), 0);
      EXPECT_EQ(ZEGet16bitData_LineOrdering(&l) == nullptr, !is16);
      EXPECT_EQ(ZEGetByteData_LineOrdering(&l) == nullptr, is16);
      EXPECT_TRUE(allZero(l));
    }
    // Planes are separate blocks of the full sample size.
    fill(lines[2], 7);
    EXPECT_TRUE(allZero(lines[1]));
  }
}

TEST(LineOrderingAlloc, EmptyArrayAndBadCounts) {
  // A zero-length array is still a non-null allocation and frees with count 0.
  _LINE_ORDERING_DATA* empty = ZEAlloc_N_LineOrderingData(0, 10, 4, 4, 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(ZEFree_N_LineOrderingData(empty, 0), 0);
  EXPECT_EQ(ZEAlloc_N_LineOrderingData(-1, 10, 4, 4, 1), nullptr);
  EXPECT_EQ(ZEAlloc_N_LineOrderingData(1, -10, 4, 4, 1), nullptr);
  // Freeing a null array returns -221.
  EXPECT_EQ(ZEFree_N_LineOrderingData(nullptr, 3), -221);
  // A zero-width line still has real plane pointers.
  Lines narrow(1, 0, 4, 4, false);
  // Even with size 0, plane 3 of the line is a non-null pointer.
  ASSERT_NE(narrow.array, nullptr);
  EXPECT_NE(narrow[0].byteData[3], nullptr);
}

// The pipeline's own line buffers: one block shaped as the exported
// allocation shapes its arrays, every plane apart and aligned.
TEST(LineOrderingBlock, ShapesZeroedAlignedPlanesOfBothKinds) {
  struct Shape {
    int lines, size, inks;
    bool is16;
  };
  // The shapes include a zero-width line and a line with no planes, for which allZero holds
  // trivially.
  for (const Shape& s : {Shape{3, 17, 5, true}, Shape{4, 33, 7, false}, Shape{1, 0, 4, false}, Shape{2, 9, 0, true}}) {
    SCOPED_TRACE(testing::Message() << s.lines << " x " << s.size << " x " << s.inks << (s.is16 ? " 16-bit" : ""));
    _LINE_ORDERING_DATA* block = qvr::allocLineBlock(s.lines, s.size, s.inks, 4, s.is16);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < s.lines; ++i) {
      _LINE_ORDERING_DATA& l = block[i];
      EXPECT_EQ(l.inkNum, static_cast<uint32_t>(s.inks));
      EXPECT_EQ(l.colorNum, 4u);
      EXPECT_EQ(l.size, static_cast<uint32_t>(s.size));
      EXPECT_EQ(l.b16bit, s.is16 ? 1 : 0);
      EXPECT_EQ(l.bNull, 0);
      EXPECT_EQ(l.bInvalid, 0);
      EXPECT_EQ(l.data16 == nullptr, !s.is16);
      EXPECT_EQ(l.byteData == nullptr, s.is16);
      EXPECT_TRUE(allZero(l));
      for (int p = 0; p < s.inks; ++p) {
        const void* plane = s.is16 ? static_cast<const void*>(l.data16[p]) : l.byteData[p];
        ASSERT_NE(plane, nullptr);
        // Each plane must start on a 64-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(plane) % 64, 0u);
      }
    }
    // Every line's planes are its own: filling the last leaves the others zero.
    fill(block[s.lines - 1], 9);
    for (int i = 0; i + 1 < s.lines; ++i) EXPECT_TRUE(allZero(block[i])) << i;
    // Planes 0 and 1 can only differ when both hold samples; fill's p * 100 term then makes them
    // differ.
    if (s.inks > 1 && s.size > 0) {
      _LINE_ORDERING_DATA& last = block[s.lines - 1];
      EXPECT_FALSE(planeEquals(last, 0, last, 1));
    }
    qvr::freeLineBlock(block);
  }
  EXPECT_EQ(qvr::allocLineBlock(-1, 10, 4, 4, true), nullptr);
  EXPECT_EQ(qvr::allocLineBlock(1, -10, 4, 4, true), nullptr);
  // The byte size of INT32_MAX lines of INT32_MAX samples cannot be represented, so the call must
  // return null.
  EXPECT_EQ(qvr::allocLineBlock(INT32_MAX, INT32_MAX, 7, 6, true), nullptr);
  // Freeing null must be accepted.
  qvr::freeLineBlock(nullptr);
}

struct CopyCase {
  const char* name;
  int dstSize, dstInks;
  bool dst16;
  bool sourceNull;
  int expected;
  bool dataCopied;
};

class LineOrderingCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(LineOrderingCopy, CopiesFlagsAndPlanesOrRefuses) {
  const CopyCase& c = GetParam();
  Lines src(1, 8, 5, 4, true);
  Lines dst(1, c.dstSize, c.dstInks, 4, c.dst16);
  fill(src[0], 1);
  fill(dst[0], 2);
  // The source's null flag comes from the case and its invalid flag is 1. The destination's null
  // flag is set to the opposite value, so a copied flag shows up.
  ZESetNull_LineOrderingData(&src[0], c.sourceNull ? 1 : 0);
  ZESetInvalid_LineOrderingData(&src[0], 1);
  ZESetNull_LineOrderingData(&dst[0], c.sourceNull ? 0 : 1);

  // before holds the destination's original pattern, to compare against when a copy is refused.
  Lines before(1, c.dstSize, c.dstInks, 4, c.dst16);
  fill(before[0], 2);

  EXPECT_EQ(ZECopyLineOrderingData(&dst[0], &src[0]), c.expected);
  EXPECT_EQ(ZEGetNull_LineOrderingData(&dst[0]), c.sourceNull ? 1 : 0);  // set before the shape check
  EXPECT_EQ(ZEGetInvalid_LineOrderingData(&dst[0]), 0);                  // never copied
  for (uint32_t p = 0; p < dst[0].inkNum; ++p) {
    if (c.dataCopied) {
      EXPECT_TRUE(planeEquals(dst[0], p, src[0], p)) << p;
    } else {
      EXPECT_TRUE(planeEquals(dst[0], p, before[0], p)) << p;
    }
  }
}

// A matching shape copies and returns 0. A null source returns 0 without copying planes, even into
// another shape. A mismatch in width, size or ink count returns -228 and leaves the data.
INSTANTIATE_TEST_SUITE_P(Cases, LineOrderingCopy,
                         ::testing::Values(CopyCase{"SameShape", 8, 5, true, false, 0, true},
                                           CopyCase{"NullSourceIntoOtherShape", 3, 2, false, true, 0, false},
                                           CopyCase{"ByteFrom16bit", 8, 5, false, false, -228, false},
                                           CopyCase{"OtherSize", 9, 5, true, false, -228, false},
                                           CopyCase{"OtherInkCount", 8, 4, true, false, -228, false}),
                         [](const auto& info) { return info.param.name; });

TEST(LineOrderingCopy, NullPointers) {
  Lines l(1, 4, 4, 4, true);
  EXPECT_EQ(ZECopyLineOrderingData(&l[0], nullptr), -225);
  // The ranged overload returns -230 for a null source.
  EXPECT_EQ(ZECopyLineOrderingData(&l[0], nullptr, 0, 3), -230);
}

TEST(LineOrderingRangedCopy, CopiesPlaneRangeToTheFront) {
  Lines src(1, 6, 7, 6, false);
  Lines dst(1, 6, 3, 3, false);
  fill(src[0], 3);
  ZESetNull_LineOrderingData(&dst[0], 1);
  // Source planes 2..4 land in destination planes 0..2. The copy succeeds although the
  // destination's colour count is 3 and the source's is 6, and the null flag takes the source's 0.
  ASSERT_EQ(ZECopyLineOrderingData(&dst[0], &src[0], 2, 4), 0);
  EXPECT_EQ(ZEGetNull_LineOrderingData(&dst[0]), 0);
  for (uint32_t p = 0; p < 3; ++p) EXPECT_TRUE(planeEquals(dst[0], p, src[0], p + 2)) << p;
}

// Every refusal, and the empty range that returns 0, must leave the destination all zero.
TEST(LineOrderingRangedCopy, RefusalsLeaveDataUntouched) {
  struct Case {
    int dstInks, dstSize;
    bool dst16;
    int first, last, expected;
  } cases[] = {
      {3, 6, false, 4, 2, 0},      // last < first: nothing copied
      {2, 6, false, 2, 4, -229},   // ink count is not last - first + 1
      {3, 5, false, 2, 4, -229},   // other size
      {3, 6, true, 2, 4, -229},    // 16-bit against bytes
      {3, 6, false, 5, 7, -229},   // range past the source's planes
      {3, 6, false, -1, 1, -229},  // range before plane 0
  };
  for (const Case& c : cases) {
    Lines src(1, 6, 7, 6, false);
    Lines dst(1, c.dstSize, c.dstInks, 3, c.dst16);
    fill(src[0], 3);
    EXPECT_EQ(ZECopyLineOrderingData(&dst[0], &src[0], c.first, c.last), c.expected) << c.first << ".." << c.last;
    EXPECT_TRUE(allZero(dst[0]));
  }
}

// Reset must clear both flags and every sample of each line.
TEST(LineOrderingReset, ClearsFlagsAndDataOfEveryLine) {
  Lines lines(2, 9, 5, 4, true);
  for (int i = 0; i < 2; ++i) {
    fill(lines[i], i + 1);
    ZESetNull_LineOrderingData(&lines[i], 1);
    ZESetInvalid_LineOrderingData(&lines[i], 1);
  }
  EXPECT_EQ(ZEReset_N_LineOrderingData(lines.array, 2), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ZEGetNull_LineOrderingData(&lines[i]), 0);
    EXPECT_EQ(ZEGetInvalid_LineOrderingData(&lines[i]), 0);
    EXPECT_TRUE(allZero(lines[i]));
  }
  EXPECT_EQ(ZEReset_N_LineOrderingData(nullptr, 2), -226);
}

// The halftone threads write disjoint planes of one output line and all store
// the same flags into it; the flag bytes must not be a data race.
TEST(LineOrderingThreads, FlagsStoredFromSeveralThreadsWhileOthersRead) {
  // There are seven byte planes. Thread t writes planes 2t and 2t+1, capped at 6, so thread 3
  // writes only plane 6 and no plane is shared.
  Lines out(1, 256, 7, 6, false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&out, t] {
      for (int round = 0; round < 200; ++round) {
        ZESetNull_LineOrderingData(&out[0], static_cast<uint8_t>(round & 1));
        ZESetInvalid_LineOrderingData(&out[0], static_cast<uint8_t>(round & 1));
        (void)ZEGetNull_LineOrderingData(&out[0]);
        (void)ZEGetInvalid_LineOrderingData(&out[0]);
        for (uint32_t p = static_cast<uint32_t>(2 * t); p < std::min(7u, 2u * t + 2); ++p) {
          std::memset(ZEGetByteData_LineOrdering(&out[0])[p], round, ZEGetDataSize_LineOrdering(&out[0]));
        }
      }
      // Every thread stores the same final values, null 0 and invalid 1, so the result does not
      // depend on which thread finishes last.
      ZESetNull_LineOrderingData(&out[0], 0);
      ZESetInvalid_LineOrderingData(&out[0], 1);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ZEGetNull_LineOrderingData(&out[0]), 0);
  EXPECT_EQ(ZEGetInvalid_LineOrderingData(&out[0]), 1);
  // Only thread 3 writes plane 6, and its last round is 199.
  EXPECT_EQ(out[0].byteData[6][255], 199);
}

}  // namespace
